// The Settings app's transport: the tab's id, which names this tab's pages in the host; its requests,
// one at a time in the order the person made them; the path asked for and the address that keeps
// it; and the host's events, which ask for the page again. The host's token, the requests and the
// event stream themselves are common.js's. What comes back is drawn by settings.js, which starts
// this with its drawing: {draw(page, again), drawn()} (the page drawn, or null).
'use strict';

const settingsTransport = (() => {
  const {post, showProblem, listen} = lumiroll;
  let view = null;
  const draw = (page, again) => view.draw(page, again);
  const drawn = () => view.drawn();

  // A reload keeps the tab's id, and with it the tab's pages in the host; another tab has its own.
  // A duplicated tab starts with a copy of the session storage: the tab that has the id already
  // says so, and the copy takes a new one.
  function newTabId() {
    const id = crypto.randomUUID();
    sessionStorage.setItem('lumiroll-tab', id);
    return id;
  }
  let tab = sessionStorage.getItem('lumiroll-tab');
  if (!tab || !/^[A-Za-z0-9_-]{8,64}$/.test(tab)) tab = newTabId();
  const tabs = 'BroadcastChannel' in window ? new BroadcastChannel('lumiroll-tabs') : null;
  if (tabs) {
    tabs.onmessage = (e) => {
      if (!e.data || e.data.id !== tab) return;
      if (e.data.kind === 'hello') tabs.postMessage({kind: 'taken', id: tab});
      else if (e.data.kind === 'taken') { tab = newTabId(); show(wanted); }
    };
    tabs.postMessage({kind: 'hello', id: tab});
  }

  let wanted = [];          // the path asked for last

  // The path of rows tapped from the root page, kept in the address: every page has one.
  function pathFromHash() {
    const hash = location.hash.replace(/^#\/?/, '');
    return hash ? hash.split('/').map(decodeURIComponent) : [];
  }
  function hashFor(path) { return '#/' + path.map(encodeURIComponent).join('/'); }
  function samePath(a, b) { return a.length === b.length && a.every((step, i) => step === b[i]); }

  // Requests go one at a time, in the order the person made them: a typed time reaches the host
  // before the Save pressed after it.
  let queue = Promise.resolve();
  function enqueue(task) {
    const run = queue.then(task, task);
    queue = run.catch(() => {});
    return run;
  }

  // The page at `path`; drawn only when it differs from what is drawn.
  // `refused`: after a refused change, drawn again whatever was drawn, its message kept.
  function show(path, refused = false) {
    wanted = path;
    return enqueue(async () => {
      if (!samePath(path, wanted)) return;  // a later navigation overtook this one
      try {
        const reply = await post('/api/page', {tab, path});
        if (!samePath(path, wanted)) return;
        draw(reply.page, refused);
        if (!refused) showProblem(null);
      } catch (error) {
        showProblem(error);
      }
    });
  }

  // Something changed elsewhere (the file, the album list): ask again, merging a burst into one.
  let refreshing = false;
  let again = false;
  async function refresh() {
    if (refreshing) { again = true; return; }
    refreshing = true;
    do {
      again = false;
      await show(wanted);
    } while (again);
    refreshing = false;
  }

  // A change to a row of the page shown; the reply is the page as it is afterwards. Resolves with
  // the host's refusal, or null; a refusal the caller does not show itself is shown at the foot of
  // the page, which is drawn again as the host has it (a switch the host refused goes back).
  function act(op, row, value, handled = false) {
    const body = {tab, path: drawn().path, op};
    if (row) { body.row = row.index; body.id = row.id; }
    if (value !== undefined) body.value = value;
    return enqueue(async () => {
      try {
        const reply = await post('/api/act', body);
        showProblem(null);
        if (reply.open) openLink(reply.open);
        // The person went elsewhere meanwhile: that page draws itself.
        if (!samePath(body.path, wanted)) return null;
        wanted = reply.page.path;
        // Drawn whatever its revision: the control the person moved may show what the host did not take.
        draw(reply.page, true);
        // The page closed itself (Save): the address follows, within this app.
        if (reply.page.path.length < body.path.length) leaveTo(reply.page.path);
        return null;
      } catch (error) {
        if (!handled) {
          showProblem(error);
          show(wanted, true);
        }
        return error;
      }
    });
  }

  // Web addresses open in a new tab; the host opened an app's address only when an app handles it.
  function openLink(url) {
    if (/^(https?|[a-z][a-z0-9+.-]*):/i.test(url) && !/^(javascript|data|vbscript|file):/i.test(url)) {
      window.open(url, '_blank', 'noopener,noreferrer');
    }
  }

  function go(step) {
    const path = drawn().path.concat([step]);
    history.pushState({lumiroll: true, parent: hashFor(drawn().path)}, '', hashFor(path));
    show(path);
  }

  // Back within the app's own stack: the browser's history only when its previous entry is the
  // parent page, so a page opened from its address never leaves the app.
  function leaveTo(path) {
    if (history.state && history.state.lumiroll && history.state.parent === hashFor(path)) {
      history.back();
    } else {
      history.replaceState(null, '', hashFor(path));
    }
  }
  function back() {
    if (!drawn() || !wanted.length) return;
    // From the page asked for last: a second Back before the first page has come goes one further.
    const parent = wanted.slice(0, -1);
    leaveTo(parent);
    show(parent);
  }


  function start(drawing) {
    view = drawing;
    window.addEventListener('popstate', () => {
      const path = pathFromHash();
      if (!drawn() || !samePath(path, drawn().path)) show(path);
    });
    // Album rows arrive when a library scan ends; the file changes with another tab's change, the
    // home-screen host's Activator toggle or a script. Each tab asks again and redraws only what changed.
    listen({rows: refresh, prefs: refresh, device: (event) => { if (event.event === 'activator') refresh(); }}, refresh);
    show(pathFromHash());
  }

  return {start, act, go, back, samePath, pathFromHash, hashFor};
})();
