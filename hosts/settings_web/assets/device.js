// The device view: the home-screen host's two wallpapers and the photo each takes next, whether it
// is locked, why a trigger changes nothing (the host's own reasons), its controls, its schedule and
// the last wallpapers applied (as applied, kept by the Settings host across a reload). Everything
// shown comes from the host's status and its events. It is drawn into the element marked
// data-device-view: the device page, or the panel beside the settings at desktop widths (started
// only while that panel shows).
'use strict';

(() => {
  const {post, el, listen, thumbnail} = lumiroll;
  const root = document.querySelector('[data-device-view]');
  if (!root) return;
  const switchBoth = 'com.dervaki.lumirollevent.switchbothwallpapers';
  const actions = [
    ['Switch lock screen', 'com.dervaki.lumirollevent.switchlockscreenwallpaper'],
    ['Switch home screen', 'com.dervaki.lumirollevent.switchhomescreenwallpaper'],
    ['Toggle Lumiroll', 'com.dervaki.lumirollevent.togglelumirollenabled'],
  ];
  const pages = {general: '/#/generalSettings', lumiroll: '/#/lumirollSettings', tempovue: '/#/tempovueSettings'};

  function bare(name) { return String(name || '').replace(/\.[^.]*$/, ''); }

  function screen(name, title) {
    const image = el('img', {class: 'wallpaper', id: name + '-image', alt: title + ' wallpaper', hidden: true});
    const caption = el('span', {class: 'caption-detail', id: name + '-caption', text: 'no wallpaper yet'});
    const next = el('span', {class: 'next-photo', id: name + '-next'});
    return el('figure', {class: 'screen'}, el('div', {class: 'frame'}, image),
              el('figcaption', {}, el('strong', {text: title}), caption, next));
  }
  function fact(label, id) { return [el('dt', {text: label}), el('dd', {id, text: '…'})]; }

  const guide = el('div', {class: 'guide', id: 'guide', hidden: true});
  const state = el('p', {class: 'device-state', id: 'device-state', role: 'status', text: 'Asking the home screen…'});
  const problem = el('p', {class: 'problem', role: 'alert', hidden: true});
  const strip = el('ol', {class: 'strip', id: 'strip', 'aria-labelledby': 'recent-heading'});
  const stripEmpty = el('p', {class: 'strip-empty', text: 'None yet: each wallpaper applied shows here, as applied.'});
  const larger = el('img', {class: 'larger-image', alt: ''});
  const largerCaption = el('p', {class: 'larger-caption'});
  const dialog = el('dialog', {class: 'larger', 'aria-labelledby': 'larger-title'},
                    el('h2', {id: 'larger-title', text: 'Wallpaper'}), larger, largerCaption,
                    el('button', {type: 'button', class: 'close', text: 'Close', on: {click: () => dialog.close()}}));
  dialog.addEventListener('click', (e) => { if (e.target === dialog) dialog.close(); });
  root.replaceChildren(el('div', {class: 'device-view'},
    el('section', {class: 'device-screens', 'aria-label': 'Screens'},
       el('div', {class: 'screens'}, screen('lock', 'Lock screen'), screen('home', 'Home screen')),
       state,
       el('div', {class: 'buttons main'},
          el('button', {type: 'button', class: 'primary', text: 'Switch now', on: {click: () => request({op: 'activator', listener: switchBoth})}}),
          el('button', {type: 'button', text: 'Lock', on: {click: () => request({op: 'lock'})}}),
          el('button', {type: 'button', text: 'Unlock', on: {click: () => request({op: 'unlock'})}})),
       guide),
    el('div', {class: 'device-side'},
       el('section', {class: 'controls', 'aria-labelledby': 'controls-heading'},
          el('h2', {id: 'controls-heading', text: 'Activator'}),
          el('div', {class: 'buttons', id: 'activator'}, actions.map(([label, listener]) =>
            el('button', {type: 'button', text: label, on: {click: () => request({op: 'activator', listener})}})))),
       el('section', {class: 'schedule', 'aria-labelledby': 'schedule-heading'},
          el('h2', {id: 'schedule-heading', text: 'Schedule'}),
          el('dl', {class: 'facts'}, fact('Lumiroll mode', 'mode'), fact('Tempovue', 'tempovue'),
             fact('Next timer firing', 'timer'), fact('Pending moments', 'moments')))),
    el('section', {class: 'recent', 'aria-labelledby': 'recent-heading'},
       el('h2', {id: 'recent-heading', text: 'Last wallpapers'}), strip, stripEmpty),
    problem), dialog);

  function text(id, value) { document.getElementById(id).textContent = value; }
  function showProblem(error) {
    problem.textContent = error ? String(error.message || error) : '';
    problem.hidden = !error;
  }

  // The host's local time stamps ("2027-01-03T07:23:09"), compared with the host's own "now".
  function stampSeconds(t) {
    const m = /^(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d):(\d\d)/.exec(String(t || ''));
    return m ? Date.UTC(+m[1], m[2] - 1, +m[3], +m[4], +m[5], +m[6]) / 1000 : null;
  }
  function relative(t, now) {
    const at = stampSeconds(t), from = stampSeconds(now);
    if (at === null || from === null) return '';
    const s = from - at;
    if (s < 0) {
      const ahead = -s;
      if (ahead < 60) return `in ${ahead} s`;
      if (ahead < 3600) return `in ${Math.round(ahead / 60)} min`;
      return `in ${Math.floor(ahead / 3600)} h ${Math.round((ahead % 3600) / 60)} min`;
    }
    if (s < 10) return 'just now';
    if (s < 60) return `${s} s ago`;
    if (s < 3600) return `${Math.round(s / 60)} min ago`;
    if (s < 86400) return `${Math.round(s / 3600)} h ago`;
    return `${Math.round(s / 86400)} days ago`;
  }
  function clock(t) { const m = /[T ](\d\d:\d\d)/.exec(String(t || '')); return m ? m[1] : String(t || ''); }

  // Reloads a screen's image, past the browser's cache.
  let shownFiles = {};
  function showScreen(name, shows, next) {
    const image = document.getElementById(name + '-image');
    if (shows && shows.file) {
      const stamp = JSON.stringify(shows);
      if (shownFiles[name] !== stamp || image.hidden) image.src = `/wallpaper/${name}.jpg?at=${Date.now()}`;
      shownFiles[name] = stamp;
      image.hidden = false;
    }
    text(name + '-caption', shows && (shows.album || shows.photo) ? `${shows.album || ''} / ${bare(shows.photo)}` : 'no wallpaper yet');
    const line = document.getElementById(name + '-next');
    line.replaceChildren(...(next ? [thumbnail(next.album, next.photo, {class: 'next-thumb'}),
                                     el('span', {class: 'next-text', text: `Next: ${next.album} / ${bare(next.photo)}`})] : []));
  }

  const triggerNames = {lock: 'The last lock', timer: 'Tempovue’s timer', moment: 'The last moment', activator: 'The last Activator switch'};
  // Where a reason is mended: the page of Settings that holds the setting.
  const mendedOn = {'general-off': pages.general, 'mode-off': pages.lumiroll, 'no-album': pages.lumiroll, 'album-missing': pages.lumiroll,
                    'outside-window': pages.lumiroll};
  function reasonLine(lead, reason, page) {
    const where = reason.code === 'no-album' && page === pages.tempovue ? pages.tempovue : (mendedOn[reason.code] || null);
    return el('p', {}, lead ? el('strong', {text: lead + ' '}) : null, reason.text,
              where ? [' ', el('a', {href: where, text: 'Open its settings'})] : null);
  }

  // Why nothing changes, from the host's own reasons: the last trigger's first, then what holds now.
  function showGuide(status) {
    const unchanged = status.unchanged || {};
    const last = status.lastTrigger;
    const lines = [];
    const seen = new Set();
    // The last trigger's reason while it still holds (or what failed on its way): a mended one is gone.
    const standing = last && (last.trigger === 'timer' || last.trigger === 'moment' ? unchanged.tempovue : unchanged.lock);
    if (last && last.wallpapers === 0 && last.reason &&
        last.reason.code !== 'tempovue-off' &&
        (['photos-error', 'not-saved'].includes(last.reason.code) || (standing && standing.code === last.reason.code))) {
      lines.push(reasonLine(`${triggerNames[last.trigger] || 'The last trigger'} changed nothing:`, last.reason,
                            last.trigger === 'timer' || last.trigger === 'moment' ? pages.tempovue : pages.lumiroll));
      seen.add(last.reason.text);
    }
    if (unchanged.lock && !seen.has(unchanged.lock.text)) {
      lines.push(reasonLine('A lock changes nothing now:', unchanged.lock, pages.lumiroll));
      seen.add(unchanged.lock.text);
    }
    if (unchanged.tempovue && unchanged.tempovue.code !== 'tempovue-off' && !seen.has(unchanged.tempovue.text)) {
      lines.push(reasonLine('Tempovue changes nothing now:', unchanged.tempovue, pages.tempovue));
    }
    // One screen without an album: a lock still switches the other, and this one stays as it is.
    const l = status.lumiroll || {};
    const mode = Number(l.wallpaperModeLumiroll ?? 0);  // 0 both, 1 home only, 2 lock only
    const missing = [];
    if (mode !== 1 && !l.albumNameLockscreenLumiroll) missing.push('Lockscreen');
    if (mode !== 2 && !l.albumNameHomescreenLumiroll) missing.push('Homescreen');
    if ((!unchanged.lock || ['not-ready', 'photos-refused'].includes(unchanged.lock.code)) && missing.length === 1) {
      lines.push(el('p', {}, `No album is chosen for ${missing[0]}: that screen stays as it is. Choose one under “Photo albums” on `,
                    el('a', {href: pages.lumiroll, text: 'the Lumiroll page'}), '.'));
    }
    if (!lines.length && !status.lockScreen && !status.homeScreen) {
      lines.push(el('p', {text: status.locked ? 'Press Unlock, then Lock: each lock switches the wallpapers, or press “Switch now”.'
                                              : 'Press Lock: each lock switches the wallpapers, from the albums chosen on the Lumiroll page.'}));
    }
    guide.replaceChildren(...lines);
    guide.hidden = lines.length === 0;
  }

  function describe(w) {
    const screenName = w.screen === 2 ? 'Lock screen' : 'Home screen';
    const blur = w.blurred ? `blur ${w.radius ?? ''}`.trim() : 'no blur';
    return {screenName, blur, photo: bare(w.asset), album: w.album || ''};
  }

  function open(w, when) {
    const d = describe(w);
    larger.src = `/wallpaper/recent?id=${encodeURIComponent(w.id)}`;
    larger.alt = `${d.screenName}: ${d.album} / ${d.photo}, ${d.blur}`;
    document.getElementById('larger-title').textContent = `${d.screenName}: ${d.album} / ${d.photo}`;
    largerCaption.textContent = `${d.blur} · applied ${clock(w.t)}${when ? ' (' + when + ')' : ''}`;
    if (!dialog.open) dialog.showModal();
  }

  function showRecent(recent, now) {
    const list = Array.isArray(recent) ? recent : [];
    strip.replaceChildren(...list.map((w) => {
      const d = describe(w);
      const when = relative(w.t, now);
      return el('li', {},
                // Named by its caption as shown, so what a person sees is what a screen reader says.
                el('button', {type: 'button', class: 'recent-item', on: {click: () => open(w, when)}},
                   el('img', {src: `/wallpaper/recent?id=${encodeURIComponent(w.id)}`, loading: 'lazy', alt: ''}),
                   el('span', {class: 'recent-screen', text: d.screenName}),
                   el('span', {text: d.album}), el('span', {text: d.photo}),
                   el('span', {text: d.blur}), el('span', {text: when || clock(w.t)}),
                   el('span', {class: 'visually-hidden', text: ' (open larger)'})));
    }));
    strip.hidden = list.length === 0;
    stripEmpty.hidden = list.length > 0;
  }

  function every(seconds) {
    const n = Number(seconds);
    if (!Number.isFinite(n) || n <= 0) return '';
    if (n % 3600 === 0) return `every ${n / 3600} h`;
    if (n % 60 === 0) return `every ${n / 60} min`;
    return `every ${n} s`;
  }

  // The host's status: {"lockScreen"/"homeScreen": {"album", "photo", "file"} or null, "locked",
  // "nextTimer", "pendingMoments", "next", "unchanged", "lastTrigger", "now", "recent", and the snapshots}.
  function showStatus(status) {
    const l = status.lumiroll || {};
    const t = status.tempovue || {};
    const next = status.next || {};
    const tempovueOn = t.tempovueEnabled === true;
    const nextFor = (screenKey) => (next.lumiroll && next.lumiroll[screenKey]) || (tempovueOn && next.tempovue && next.tempovue[screenKey]) || null;
    showScreen('lock', status.lockScreen, nextFor('lockScreen'));
    showScreen('home', status.homeScreen, nextFor('homeScreen'));
    const generalOff = l.lumirollGeneralEnabled === false;
    const enabled = l.lumirollEnabled;
    const lumirollState = generalOff ? 'Lumiroll off in General' : `Lumiroll mode ${enabled === false ? 'off' : 'on'}`;
    state.textContent = `${status.locked ? 'Locked' : 'Unlocked'} · ${lumirollState}${tempovueOn && !generalOff ? ' · Tempovue on' : ''}`;
    state.classList.toggle('locked', !!status.locked);
    let mode = enabled === undefined ? 'unknown' : (enabled ? 'on, at each lock' : 'off');
    if (generalOff) mode = 'switched off in General';
    else if (enabled && l.cycleEnabledLumiroll) mode = `on, at locks from ${l.cycleStartTime || ''} to ${l.cycleEndTime || ''}`;
    text('mode', mode);
    text('tempovue', tempovueOn ? (`on, ${every(t.tempovueTime) || 'every 60 s'}` + (t.tempovueMomentsEnabled ? '; moments on' : '')) :
                                  (t.tempovueMomentsEnabled ? 'off; moments on' : 'off'));
    const firing = status.nextTimer ? `${String(status.nextTimer).slice(11, 19)} (${relative(status.nextTimer, status.now)})` : 'not armed';
    // The tweak keeps its timer armed while Tempovue is off; its firing then changes nothing.
    text('timer', firing.replace(' ()', '') + (status.nextTimer && !tempovueOn ? ', changes nothing while Tempovue is off' : ''));
    const moments = Array.isArray(status.pendingMoments) ? status.pendingMoments.map(String).sort() : [];
    text('moments', moments.length ? moments.join(', ') : 'none');
    showGuide(status);
    showRecent(status.recent, status.now);
  }

  // One status request at a time; a burst of events asks once more at the end.
  let busy = false;
  let again = null;
  async function request(body) {
    if (busy) { again = again && again.op !== 'status' ? again : body; return; }
    busy = true;
    try {
      showStatus(await post('/api/device', body));
      showProblem(null);
    } catch (error) {
      showProblem(error);
      state.textContent = 'The home screen cannot be reached';
    }
    busy = false;
    if (again) { const next = again; again = null; request(next); }
  }

  let started = false;
  function start() {
    if (started) return;
    started = true;
    // A settings change shows at once: the file's change, and the host's reload of it after.
    listen({device: (event) => {
      if (['wallpaper', 'timer', 'moment', 'state', 'activator', 'motion', 'reloaded', 'wallpaper-failed'].includes(event.event)) request({op: 'status'});
    }, prefs: () => request({op: 'status'})}, () => request({op: 'status'}));
    request({op: 'status'});
  }
  // Beside the settings, the panel shows only on a wide window: it asks the host only then.
  if (root.dataset.deviceView === 'panel') {
    const wide = matchMedia('(min-width: 1000px)');
    if (wide.matches) start();
    else wide.addEventListener('change', () => { if (wide.matches) start(); });
  } else {
    start();
  }
})();
