// What both pages share: the run's token, requests to the host, and making elements whose texts
// are always set as text.
'use strict';

const lumiroll = (() => {
  const token = document.querySelector('meta[name="lumiroll-token"]').content;
  // The address opened carried the token once; the browser now holds the session cookie, so the
  // token leaves the address bar and the history.
  if (new URLSearchParams(location.search).has('token')) history.replaceState(history.state, '', location.pathname + location.hash);

  // POSTs a JSON body to the host; resolves with the parsed reply, rejects with the host's reason.
  async function post(path, body) {
    const response = await fetch(path, {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Lumiroll-Token': token},
      body: JSON.stringify(body),
      credentials: 'same-origin',
    });
    const text = await response.text();
    if (!response.ok) {
      // The host's reason; for a body over its limit, what that means for the person typing.
      const reason = response.status === 413 ? 'too long: the Settings app takes a text of up to about 4000 characters'
                                              : text.trim() || response.statusText;
      const error = new Error(reason);
      error.status = response.status;
      throw error;
    }
    return JSON.parse(text);
  }

  // An element with attributes, properties and children; strings become text nodes, never markup.
  function el(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(props)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'text') node.textContent = value;
      else if (key === 'class') node.className = value;
      else if (key === 'on') for (const [event, handler] of Object.entries(value)) node.addEventListener(event, handler);
      else if (key in node && typeof value !== 'string') node[key] = value;
      else node.setAttribute(key, value === true ? '' : String(value));
    }
    for (const child of children.flat()) {
      if (child === null || child === undefined || child === false) continue;
      node.append(typeof child === 'string' ? document.createTextNode(child) : child);
    }
    return node;
  }

  function showProblem(error) {
    const problem = document.getElementById('problem');
    if (!problem) return;
    problem.textContent = error ? String(error.message || error) : '';
    problem.hidden = !error;
  }

  // Server-sent events of the host: `handlers` maps event names to functions of the parsed data;
  // `opened` runs each time the stream (re)connects, as events sent meanwhile were missed.
  // A browser keeps few connections to one host open at a time, so one stream serves every tab and
  // page of this app: whichever holds the lock opens it and passes each event on to the others;
  // when that tab closes, another takes the lock and the stream.
  const kEvents = ['rows', 'prefs', 'device'];
  function listen(handlers, opened) {
    const deliver = (name, data) => { if (handlers[name]) handlers[name](data); };
    const stream = (pass) => {
      const source = new EventSource('/api/events?token=' + encodeURIComponent(token));
      for (const name of kEvents) {
        source.addEventListener(name, (event) => {
          const data = JSON.parse(event.data);
          deliver(name, data);
          pass({name, data});
        });
      }
      source.addEventListener('open', () => {
        if (opened) opened();
        pass({name: 'open'});
      });
      return source;
    };
    if (!('locks' in navigator) || !('BroadcastChannel' in window)) return stream(() => {});
    const channel = new BroadcastChannel('lumiroll-events-' + token);
    channel.onmessage = (event) => {
      if (event.data.name === 'open') { if (opened) opened(); } else deliver(event.data.name, event.data.data);
    };
    navigator.locks.request('lumiroll-events-' + token, () => new Promise(() => {
      stream((message) => channel.postMessage(message));
    }));
    return channel;
  }

  // A library photo's small picture, made by the host from the photo (never the whole photo, which
  // may be tens of megabytes); one the host cannot read is left out, its box showing empty.
  function thumbnail(album, name, props = {}) {
    const src = `/photo?album=${encodeURIComponent(album)}&name=${encodeURIComponent(name)}&size=thumb`;
    return el('img', {...props, src, alt: '', loading: 'lazy', on: {error: (event) => { event.target.hidden = true; }}});
  }

  return {post, el, showProblem, listen, thumbnail};
})();
