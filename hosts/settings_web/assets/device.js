// The device view: the home-screen host's two wallpapers, whether it is locked, its controls, its
// schedule and the last wallpapers applied (as applied, kept by the Settings host across a
// reload). Everything shown comes from the host's status and its events. It is drawn into the
// element marked data-device-view: the device page, or the panel beside the settings at desktop
// widths (started only while that panel shows).
'use strict';

(() => {
  const {post, el, listen} = lumiroll;
  const root = document.querySelector('[data-device-view]');
  if (!root) return;
  const actions = [
    ['Switch both', 'com.dervaki.lumirollevent.switchbothwallpapers'],
    ['Switch lock screen', 'com.dervaki.lumirollevent.switchlockscreenwallpaper'],
    ['Switch home screen', 'com.dervaki.lumirollevent.switchhomescreenwallpaper'],
    ['Toggle Lumiroll', 'com.dervaki.lumirollevent.togglelumirollenabled'],
  ];
  const lumirollAlbums = '/#/lumirollSettings';

  function screen(name, title) {
    const image = el('img', {class: 'wallpaper', id: name + '-image', alt: title + ' wallpaper', hidden: true});
    const caption = el('span', {class: 'caption-detail', id: name + '-caption', text: 'no wallpaper yet'});
    return el('figure', {class: 'screen'}, el('div', {class: 'frame'}, image),
              el('figcaption', {}, el('strong', {text: title}), caption));
  }
  function fact(label, id) { return [el('dt', {text: label}), el('dd', {id, text: '…'})]; }

  const guide = el('div', {class: 'guide', id: 'guide', hidden: true});
  const state = el('p', {class: 'device-state', id: 'device-state', role: 'status', text: 'Asking the home screen…'});
  const problem = el('p', {class: 'problem', role: 'alert', hidden: true});
  const strip = el('ol', {class: 'strip', id: 'strip'});
  const stripEmpty = el('p', {class: 'strip-empty', text: 'None yet: each wallpaper applied shows here, as applied.'});
  root.replaceChildren(
    el('div', {class: 'screens'}, screen('lock', 'Lock screen'), screen('home', 'Home screen')),
    state, guide,
    el('section', {class: 'controls', 'aria-labelledby': 'controls-heading'},
       el('h2', {id: 'controls-heading', text: 'Device'}),
       el('div', {class: 'buttons'},
          el('button', {type: 'button', text: 'Lock', on: {click: () => request({op: 'lock'})}}),
          el('button', {type: 'button', text: 'Unlock', on: {click: () => request({op: 'unlock'})}})),
       el('h2', {text: 'Activator'}),
       el('div', {class: 'buttons', id: 'activator'}, actions.map(([label, listener]) =>
         el('button', {type: 'button', text: label, on: {click: () => request({op: 'activator', listener})}})))),
    el('section', {class: 'schedule', 'aria-labelledby': 'schedule-heading'},
       el('h2', {id: 'schedule-heading', text: 'Schedule'}),
       el('dl', {class: 'facts'}, fact('Lumiroll mode', 'mode'), fact('Next timer firing', 'timer'),
          fact('Pending moments', 'moments'))),
    el('section', {class: 'recent', 'aria-labelledby': 'recent-heading'},
       el('h2', {id: 'recent-heading', text: 'Last wallpapers'}), strip, stripEmpty),
    problem);

  function text(id, value) { document.getElementById(id).textContent = value; }
  function showProblem(error) {
    problem.textContent = error ? String(error.message || error) : '';
    problem.hidden = !error;
  }

  // Reloads a screen's image, past the browser's cache.
  let shownFiles = {};
  function showScreen(name, shows) {
    const image = document.getElementById(name + '-image');
    if (shows && shows.file) {
      const stamp = JSON.stringify(shows);
      if (shownFiles[name] !== stamp || image.hidden) image.src = `/wallpaper/${name}.jpg?at=${Date.now()}`;
      shownFiles[name] = stamp;
      image.hidden = false;
    }
    text(name + '-caption', shows && (shows.album || shows.photo) ? `${shows.album || ''} / ${shows.photo || ''}` : 'no wallpaper yet');
  }

  // What a newcomer should do next, from what the host has.
  function showGuide(status) {
    const l = status.lumiroll || {};
    const mode = Number(l.wallpaperModeLumiroll ?? 0);  // 0 both, 1 home only, 2 lock only
    const lockAlbum = l.albumNameLockscreenLumiroll, homeAlbum = l.albumNameHomescreenLumiroll;
    const missing = [];
    if (mode !== 1 && !lockAlbum) missing.push('Lockscreen');
    if (mode !== 2 && !homeAlbum) missing.push('Homescreen');
    const parts = [];
    if (l.lumirollGeneralEnabled === false) {
      parts.push('Lumiroll is switched off on the General page of Settings.');
    } else if (l.lumirollEnabled === false) {
      parts.push('Lumiroll mode is off: turn on “Enabled” on the Lumiroll page of Settings, or press “Toggle Lumiroll”.');
    } else if (missing.length) {
      parts.push(`No album is chosen for ${missing.join(' and ')}. Choose ${missing.length > 1 ? 'them' : 'it'} under “Photo albums” on `,
                 el('a', {href: lumirollAlbums, text: 'the Lumiroll page'}),
                 ' of Settings: the wallpapers then switch each time the device locks.');
    } else if (!status.lockScreen && !status.homeScreen) {
      parts.push(status.locked ? 'The device is locked. Press Unlock, then Lock: each lock switches the wallpapers.'
                               : 'Press Lock: each lock switches the wallpapers, from the albums chosen on the Lumiroll page.');
    }
    guide.replaceChildren(...parts.map((p) => (typeof p === 'string' ? document.createTextNode(p) : p)));
    guide.hidden = parts.length === 0;
  }

  function showRecent(recent) {
    const list = Array.isArray(recent) ? recent : [];
    strip.replaceChildren(...list.map((w) => {
      const screenName = w.screen === 2 ? 'Lock' : 'Home';
      const blur = w.blurred ? `, blurred ${w.radius ?? ''}`.trimEnd() : '';
      return el('li', {}, el('img', {src: `/wallpaper/recent?id=${encodeURIComponent(w.id)}`, loading: 'lazy',
                                     alt: `${screenName} screen: ${w.album || ''} / ${w.asset || ''}${blur}`}),
                el('span', {text: screenName}), el('span', {text: (w.asset || '').replace(/\.[^.]*$/, '')}));
    }));
    strip.hidden = list.length === 0;
    stripEmpty.hidden = list.length > 0;
  }

  // The host's status: {"lockScreen"/"homeScreen": {"album", "photo", "file"} or null, "locked",
  // "nextTimer", "pendingMoments", "recent", and the snapshots}.
  function showStatus(status) {
    showScreen('lock', status.lockScreen);
    showScreen('home', status.homeScreen);
    const l = status.lumiroll || {};
    const enabled = l.lumirollEnabled;
    state.textContent = `${status.locked ? 'Locked' : 'Unlocked'} · Lumiroll mode ${enabled === false ? 'off' : 'on'}`;
    state.classList.toggle('locked', !!status.locked);
    text('timer', status.nextTimer ? String(status.nextTimer).replace('T', ' ') : 'not armed');
    const moments = Array.isArray(status.pendingMoments) ? status.pendingMoments.map(String) : [];
    text('moments', moments.length ? moments.join(', ') : 'none');
    text('mode', enabled === undefined ? 'unknown' : (enabled ? 'on' : 'off'));
    showGuide(status);
    showRecent(status.recent);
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
    listen({device: (event) => {
      if (['wallpaper', 'timer', 'moment', 'state', 'activator', 'motion'].includes(event.event)) request({op: 'status'});
    }}, () => request({op: 'status'}));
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
