// The device view: the home-screen host's two wallpapers, its controls, its schedule and the last
// wallpapers applied. Everything shown comes from the host's status and its events.
'use strict';

(() => {
  const {post, el, showProblem, listen} = lumiroll;
  const actions = [
    ['Switch both', 'com.dervaki.lumirollevent.switchbothwallpapers'],
    ['Switch lock screen', 'com.dervaki.lumirollevent.switchlockscreenwallpaper'],
    ['Switch home screen', 'com.dervaki.lumirollevent.switchhomescreenwallpaper'],
    ['Toggle Lumiroll', 'com.dervaki.lumirollevent.togglelumirollenabled'],
  ];
  const strip = [];  // the last wallpapers applied, newest first
  const kStripLength = 12;

  function text(id, value) { document.getElementById(id).textContent = value; }

  // Reloads a screen's image, past the browser's cache.
  function showScreen(name, shows) {
    const image = document.getElementById(name + '-image');
    const empty = document.getElementById(name + '-empty');
    if (shows && shows.file) {
      image.src = `/wallpaper/${name}.jpg?at=${Date.now()}`;
      image.hidden = false;
      empty.hidden = true;
    }
    const caption = shows && (shows.album || shows.photo) ? `${shows.album || ''} / ${shows.photo || ''}` : '';
    text(name + '-caption', caption);
  }

  // The host's status: {"lockScreen"/"homeScreen": {"album", "photo", "file"} or null, "nextTimer",
  // "pendingMoments", and the snapshots}.
  function showStatus(status) {
    showScreen('lock', status.lockScreen);
    showScreen('home', status.homeScreen);
    text('timer', status.nextTimer ? String(status.nextTimer).replace('T', ' ') : 'not armed');
    const moments = Array.isArray(status.pendingMoments) ? status.pendingMoments.map(String) : [];
    text('moments', moments.length ? moments.join(', ') : 'none');
    const enabled = status.lumiroll && status.lumiroll.lumirollEnabled;
    text('mode', enabled === undefined ? 'unknown' : (enabled ? 'on' : 'off'));
  }

  function remember(event) {
    strip.unshift(event);
    strip.length = Math.min(strip.length, kStripLength);
    document.getElementById('strip').replaceChildren(...strip.map((w) => {
      const screen = w.screen === 2 ? 'Lock' : 'Home';
      const src = `/photo?album=${encodeURIComponent(w.album || '')}&name=${encodeURIComponent(w.asset || '')}`;
      return el('li', {}, el('img', {src, alt: `${screen}: ${w.album || ''} / ${w.asset || ''}`}),
                el('span', {text: `${screen} · ${w.asset || ''}`}));
    }));
  }

  async function request(body) {
    try {
      showStatus(await post('/api/device', body));
      showProblem(null);
    } catch (error) {
      showProblem(error);
    }
  }

  for (const button of document.querySelectorAll('button[data-op]')) {
    button.addEventListener('click', () => request({op: button.dataset.op}));
  }
  document.getElementById('activator').replaceChildren(...actions.map(([label, listener]) =>
    el('button', {type: 'button', text: label, on: {click: () => request({op: 'activator', listener})}})));

  listen({device: (event) => {
    if (event.event === 'wallpaper') remember(event);
    if (['wallpaper', 'timer', 'moment', 'state', 'activator'].includes(event.event)) request({op: 'status'});
  }}, () => request({op: 'status'}));
  request({op: 'status'});
})();
