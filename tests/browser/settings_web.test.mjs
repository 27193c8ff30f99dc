// The Settings app and the device view in Debian's Chromium, driven by Playwright: every change a
// person makes is checked in the preferences file (and in the home-screen host's status when that
// host can be reached), and the server's refusals are checked from outside the browser.
//
//   node settings_web.test.mjs --lumiroll BIN --modules DIR --out DIR
//
// DIR of --modules holds node_modules with playwright-core and axe-core (npm ci from this folder's lock file);
// --out receives the screenshots (every page at 390 and 1280 wide, light and dark), each checked
// with axe-core for WCAG 2.1 AA. Exit 77 (skipped) when Chromium or dbus-daemon is missing.
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const lumiroll = path.resolve(args.lumiroll);
const out = path.resolve(args.out);
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const EVIL = '<img src=x onerror=alert(1)>';

function skip(why) {
  console.log('SKIP: ' + why);
  process.exit(77);
}
if (!fs.existsSync(chromiumPath)) skip('no Chromium at ' + chromiumPath);
const which = spawnSync('sh', ['-c', 'command -v dbus-daemon']);
if (which.status !== 0) skip('no dbus-daemon');
const {chromium} = createRequire(path.join(path.resolve(args.modules), 'package.json'))('playwright-core');

const children = [];
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lumiroll-browser-'));
const prefsFile = path.join(root, 'var/mobile/Library/Preferences/com.dervaki.lumiroll.plist');
let failures = 0;

function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${what}${ok || !detail ? '' : ': ' + detail}`);
  if (!ok) failures++;
}

function run(argv, env) {
  return spawnSync(lumiroll, argv, {env, encoding: 'utf8'});
}

// The preferences file as JSON, read by Python's plistlib, the reference reader.
function prefs() {
  if (!fs.existsSync(prefsFile)) return {};
  const r = spawnSync('python3', ['-c', 'import json,plistlib,sys; print(json.dumps(plistlib.load(open(sys.argv[1], "rb"))))', prefsFile],
                      {encoding: 'utf8'});
  return r.status === 0 ? JSON.parse(r.stdout) : {};
}

async function eventually(what, test, timeout = 5000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await test();
      if (last) return check(what, true);
    } catch (e) { last = e; }
    await new Promise((r) => setTimeout(r, 50));
  }
  check(what, false, JSON.stringify(last));
}

// Starts a long-running child and resolves with the first output line that `match` accepts.
function start(argv, env, match) {
  const child = spawn(argv[0], argv.slice(1), {env, stdio: ['pipe', 'pipe', 'inherit']});
  children.push(child);
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({input: child.stdout});
    lines.on('line', (line) => { const m = match(line); if (m) resolve({child, value: m}); });
    child.on('exit', (code) => reject(new Error(`${argv.join(' ')} ended with ${code}`)));
  });
}

function raw(url, {method = 'GET', headers = {}, body = ''} = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({host: u.hostname, port: u.port, path: u.pathname + u.search, method,
                              headers: {...headers, 'Content-Length': Buffer.byteLength(body)}, setHost: !headers.Host},
                             (res) => { let text = ''; res.on('data', (d) => { text += d; }); res.on('end', () => resolve({status: res.statusCode, text})); });
    req.on('error', reject);
    req.end(body);
  });
}

// Run in the page: what is cut off, overlaps or cannot be reached. Cut off: an element that hides
// part of its own text (an ellipsis, a clipped box). Overlapping: two lines of text, a text and a
// control, or two controls, drawn over each other; a control squeezed too narrow to use. Out of
// reach: a control outside the window sideways, unless it is in a region that scrolls sideways.
function layoutFaults() {
  const faults = [];
  // Measured from the top: scrolled, the sticky bar is meant to lie over the rows.
  window.scrollTo(0, 0);
  // With a modal dialog open, only the dialog is in reach.
  const modal = document.querySelector('dialog[open]');
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden' && !e.closest('.visually-hidden, dialog:not([open])') &&
      (!modal || modal.contains(e));
  };
  // The part of `r` its clipping ancestors let show: a clipped text draws over nothing beyond them.
  const visiblePart = (e, r) => {
    let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
    for (let a = e; a && a !== document.documentElement; a = a.parentElement) {
      if (getComputedStyle(a).overflow === 'visible') continue;
      const c = a.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
    }
    return {left, top, right, bottom, width: right - left, height: bottom - top};
  };
  const named = (e) => `${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''}${typeof e.className === 'string' && e.className.trim() ? '.' + e.className.trim().split(/\s+/).join('.') : ''}` +
    ` "${(e.textContent || e.value || e.getAttribute('aria-label') || '').trim().slice(0, 40)}"`;
  const scrollsSideways = (e) => {
    for (let a = e.parentElement; a; a = a.parentElement) {
      if (/(auto|scroll)/.test(getComputedStyle(a).overflowX) && a.scrollWidth > a.clientWidth) return true;
    }
    return false;
  };
  const elements = [...document.body.querySelectorAll('*')].filter(shown);
  for (const e of elements) {
    const s = getComputedStyle(e);
    const ownText = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()) || (e.matches('input') && e.value);
    if (!ownText) continue;
    if (s.overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1) faults.push('cut off: ' + named(e));
    else if (!/(auto|scroll)/.test(s.overflowY) && s.overflowY !== 'visible' && e.scrollHeight > e.clientHeight + 1) faults.push('cut off below: ' + named(e));
  }
  const controls = elements.filter((e) => e.matches('button, input, a[href], [role=option], [role=spinbutton], [tabindex="0"]'));
  for (const e of controls) {
    const r = e.getBoundingClientRect();
    if ((r.left < -1 || r.right > innerWidth + 1) && !scrollsSideways(e)) faults.push('out of reach: ' + named(e));
    // A control squeezed narrower than a fingertip (a slider's track gone, its knob over the label).
    if (!e.matches('a') && r.width < 20) faults.push('squeezed: ' + named(e));
    // A dialog stays where the window is: what falls below it is hidden.
    if (modal && r.bottom > innerHeight + 1) faults.push('below the window: ' + named(e));
  }
  const over = (a, b) => a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;
  const lines = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n; (n = walker.nextNode());) {
    if (!n.textContent.trim() || !shown(n.parentElement) || scrollsSideways(n.parentElement)) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const whole of range.getClientRects()) {
      const r = visiblePart(n.parentElement, whole);
      if (r.width > 1 && r.height > 1) lines.push({e: n.parentElement, r});
    }
  }
  for (let i = 0; i < lines.length; i++) {
    for (let j = i + 1; j < lines.length; j++) {
      if (lines[i].e !== lines[j].e && over(lines[i].r, lines[j].r)) faults.push(`overlaps: ${named(lines[i].e)} and ${named(lines[j].e)}`);
    }
  }
  for (const {e, r} of lines) {
    for (const c of controls) {
      if (!c.contains(e) && !e.contains(c) && over(r, c.getBoundingClientRect())) faults.push(`overlaps: ${named(e)} and ${named(c)}`);
    }
  }
  for (let i = 0; i < controls.length; i++) {
    for (let j = i + 1; j < controls.length; j++) {
      const [a, b] = [controls[i], controls[j]];
      if (!a.contains(b) && !b.contains(a) && over(a.getBoundingClientRect(), b.getBoundingClientRect())) faults.push(`overlaps: ${named(a)} and ${named(b)}`);
    }
  }
  return [...new Set(faults)];
}

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const photos = run(['sample-photos', path.join(root, 'var/mobile/Media/Albums'), `Travel=3,${EVIL}=1`], process.env);
  if (photos.status !== 0) throw new Error('sample-photos: ' + photos.stderr);

  // A private bus for this run, so the two hosts find each other and nobody else.
  const bus = await start(['dbus-daemon', '--session', '--nofork', '--print-address=1'], process.env, (l) => l.trim() || null);
  const env = {...process.env, DBUS_SESSION_BUS_ADDRESS: bus.value.trim()};
  const hasControl = run(['status', '--help'], env).status === 0;
  let hostChild = null;
  // Another process changes the file and posts its reload, as the Settings app or a script would.
  const hostRuns = (...lines) => hostChild.stdin.write(lines.join('\n') + '\n');
  const reloadBoth = ['post com.dervaki.lumiroll/reloadLumirollSettings', 'post com.dervaki.lumiroll/reloadTempovueSettings'];
  if (hasControl) {
    // Commands from standard input too, where this build asks for them to be named.
    const commands = /--commands/.test(run(['springboard', '--help'], env).stdout) ? ['--commands', '-'] : [];
    start([lumiroll, 'springboard', '--root', root, ...commands], env, () => null).catch((e) => check('the home-screen host runs', false, e.message));
    hostChild = children[children.length - 1];
    await eventually('the home-screen host answers on the bus', () => run(['status', '--root', root, '--json'], env).status === 0, 10000);
  } else {
    console.log('# no home-screen control in this build: checking the preferences file and the page only');
  }
  const status = () => {
    if (!hasControl) return null;
    const r = run(['status', '--root', root, '--json'], env);
    return r.status === 0 ? JSON.parse(r.stdout) : {error: r.stderr};
  };
  const settings = await start([lumiroll, 'settings', '--root', root, '--listen', '127.0.0.1:0'], env, (l) => {
    try { const e = JSON.parse(l); return e.event === 'listening' ? e.url : null; } catch { return null; }
  });
  // The address printed carries the token once; the app itself lives at the bare address.
  const address = settings.value;
  check('the address printed carries the token', /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(address), address);
  const url = address.replace(/\?token=.*$/, '');
  const origin = url.replace(/\/$/, '');
  const bare = await raw(url);
  check('the bare address is refused with where to find the address', bare.status === 403 &&
    bare.text.includes('lumiroll desktop settings') && !bare.text.includes(address.split('=')[1]), bare.status);

  const browser = await chromium.launch({executablePath: chromiumPath,
                                         args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []});
  const context = await browser.newContext({viewport: {width: 390, height: 844}});
  const page = await context.newPage();
  failureShot = () => page.screenshot({path: path.join(out, 'failure.png'), fullPage: true});
  let dialogs = 0;
  const watch = (p) => {
    p.on('dialog', (d) => { dialogs++; d.dismiss(); });
    p.on('pageerror', (e) => check('no script error', false, e.message));
  };
  watch(page);
  // Every library photo the pages show is the host's small copy, never the photo itself.
  const photoAnswers = [];
  context.on('response', (r) => {
    if (new URL(r.url()).pathname === '/photo') photoAnswers.push([r.url(), r.status(), Number(r.headers()['content-length'])]);
  });
  const focused = (p) => p.evaluate(() => {
    const a = document.activeElement;
    return a ? (a.getAttribute('aria-label') || a.textContent || a.tagName).trim() : '';
  });
  const backTitle = (p) => p.locator('#back-title').textContent();

  await page.goto(address);
  await page.getByRole('button', {name: 'General'}).waitFor();
  check('the root page comes first', (await page.locator('#title').textContent()) === 'Lumiroll');
  check('the token leaves the address bar', page.url() === url, page.url());
  const cookies = await context.cookies(url);
  check('the token is traded for a session cookie scripts cannot read', cookies.length === 1 && cookies[0].httpOnly &&
    cookies[0].sameSite === 'Strict' && !(await page.evaluate(() => document.cookie)), JSON.stringify(cookies));

  // A switch; the focus goes to the first row of a page opened and stays on the control changed.
  await page.getByRole('button', {name: 'Lumiroll', exact: true}).click();
  const shuffle = page.getByRole('switch', {name: 'Shuffle wallpapers'});
  await shuffle.waitFor();
  await eventually('a page opened has the focus on its first row', async () =>
    page.getByRole('switch', {name: 'Enabled'}).evaluate((e) => e === document.activeElement));
  await shuffle.focus();
  await page.keyboard.press('Space');
  await eventually('the switch writes shuffleLumiroll', () => prefs().shuffleLumiroll === true);
  await eventually('the focus stays on the switch after its change', async () => shuffle.evaluate((e) => e === document.activeElement));
  if (hasControl) await eventually('the home-screen host has the switch', () => status().lumiroll?.shuffleLumiroll === true);

  // An album, from the rows the library scan brings, by keyboard.
  const lockRow = page.getByRole('button', {name: /^Lockscreen/});
  await lockRow.waitFor();
  await lockRow.click();
  await page.getByRole('option', {name: 'Travel'}).waitFor();
  check('the chooser says where Back goes', (await backTitle(page)) === 'Lumiroll');
  const evil = page.getByRole('option', {name: EVIL});
  check('the album named like markup shows as its characters', (await evil.textContent()).includes(EVIL));
  check('and makes no element', (await page.locator('img[src="x"]').count()) === 0);
  const options = await page.getByRole('option').allTextContents();
  const travelAt = options.findIndex((t) => t.startsWith('Travel'));
  await page.getByRole('option').first().focus();
  for (let i = 0; i < travelAt; i++) await page.keyboard.press('ArrowDown');
  check('arrow keys move within the chooser', (await focused(page)).startsWith('Travel'));
  await page.keyboard.press('Enter');
  await eventually('choosing writes the album', () => prefs().albumNameLockscreenLumiroll === 'Travel');
  if (hasControl) await eventually('the host has the album', () => status().lumiroll?.albumNameLockscreenLumiroll === 'Travel');
  await eventually('the chosen entry is selected', async () =>
    (await page.getByRole('option', {name: 'Travel'}).getAttribute('aria-selected')) === 'true');
  await page.locator('#back').click();
  await eventually('Back returns the focus to the row that opened the chooser', async () => (await focused(page)).startsWith('Lockscreen'));
  check('the row that opens a chooser is named by its label and value', (await lockRow.textContent()).includes('Travel'));

  // The blur slider, by whole steps.
  await page.getByRole('button', {name: 'Blur settings'}).click();
  const slider = page.getByRole('slider', {name: 'Blur strength', exact: true});
  await slider.waitFor();
  check('the slider is named by its row', (await page.locator('label[for="' + (await slider.getAttribute('id')) + '"]').textContent()) === 'Blur strength');
  await slider.focus();
  await page.keyboard.press('ArrowRight');
  await eventually('an arrow moves the slider by one', () => prefs().blurStrengthLumiroll === 6);
  await page.keyboard.press('PageUp');
  await eventually('PageUp moves it by five', () => prefs().blurStrengthLumiroll === 11);
  for (const key of ['PageUp', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']) await page.keyboard.press(key);
  await eventually('20 is reached by keys', () => prefs().blurStrengthLumiroll === 20);
  check('the focus stays on the slider', await slider.evaluate((e) => e === document.activeElement));
  await eventually('its number shows beside it', async () => (await page.locator('.slider-value').allTextContents()).join() === '20');
  if (hasControl) await eventually('the host has the blur', () => Number(status().lumiroll?.blurStrengthLumiroll) === 20);

  // A cycle time, typed and turned.
  await page.locator('#back').click();
  await page.getByRole('button', {name: 'Cycle settings'}).click();
  const startTime = page.getByRole('textbox', {name: 'START TIME'});
  await startTime.waitFor();
  await startTime.fill('0730');
  await startTime.press('Enter');
  await eventually('a typed time is stored as typed', () => prefs().cycleStartTime === '07:30');
  const hours = page.getByRole('spinbutton', {name: 'START TIME hours'});
  await hours.focus();
  await page.keyboard.press('ArrowDown');
  await eventually('turning the hour wheel stores the next hour', () => prefs().cycleStartTime === '08:30');
  check('the wheel keeps the focus', await hours.evaluate((e) => e === document.activeElement));
  await hours.locator('.wheel-item').nth(3).click();
  await eventually('a tap on the next hour shown chooses it', () => prefs().cycleStartTime === '09:30');
  // Digits typed on the hour wheel move on to the minutes, as a native time field does.
  await hours.focus();
  await page.keyboard.type('0745');
  await eventually('0745 typed on the hour wheel stores 07:45', () => prefs().cycleStartTime === '07:45');
  check('and the focus moved on to the minutes', (await focused(page)) === 'START TIME minutes');
  await hours.focus();
  await page.keyboard.type('9');
  check('a digit that cannot start two moves on at once', (await focused(page)) === 'START TIME minutes');
  await page.keyboard.type('05');
  await eventually('so 905 stores 09:05', () => prefs().cycleStartTime === '09:05');
  // Times typed other ways are the time meant, or refused with the reason; never cut.
  for (const [typed, stored] of [['8:30 PM', '20:30'], ['8.30pm', '20:30'], ['20h15', '20:15'], ['0600', '06:00']]) {
    await startTime.fill(typed);
    await startTime.press('Enter');
    await eventually(`'${typed}' is stored as ${stored}`, () => prefs().cycleStartTime === stored);
    await eventually(`and the field shows ${stored} after Enter`, async () => (await startTime.inputValue()) === stored);
  }
  await startTime.fill('13:00 PM');
  await startTime.press('Enter');
  await eventually("'13:00 PM' is refused with the reason", async () =>
    (await page.locator('.row-note.refused').textContent()).includes('with AM or PM the hour runs from 1 to 12'));
  check('and nothing is stored', prefs().cycleStartTime === '06:00');
  check('the refused field is described by its note', (await startTime.getAttribute('aria-describedby')) ===
        (await page.locator('.row-note.refused').getAttribute('id')));
  await startTime.fill('09:30');
  await startTime.press('Enter');
  await eventually('a good time after it is stored', () => prefs().cycleStartTime === '09:30');
  check('and no description is left dangling', (await startTime.getAttribute('aria-describedby')) === null);
  if (hasControl) await eventually('the host has the cycle start', () => JSON.stringify(status().lumiroll).includes('09:30'));
  await page.locator('#back').click();
  await page.locator('#back').click();
  await page.getByRole('button', {name: 'Tempovue and moments'}).waitFor();

  // An interval: one the host will not use says so; one too long for the host keeps its message.
  await page.getByRole('button', {name: 'Tempovue and moments'}).click();
  const interval = page.getByRole('textbox', {name: 'Interval', exact: true});
  check('the interval field is named by its label and shows its unit', (await interval.getAttribute('placeholder')) === 'Enter interval in seconds ...' &&
        (await page.locator('.unit').textContent()) === 'seconds');
  for (const bad of ['abc', '2147483648', '\u200f300']) {
    await interval.fill(bad);
    await interval.press('Tab');
    await eventually(`an interval the host will not use says so in red, in lumiroll check's words (${JSON.stringify(bad)})`, async () =>
      (await page.locator('.row-note.unused').count()) === 1 &&
      (await page.locator('.row-note.unused').textContent()).endsWith('is no interval of whole seconds from 1 to 2147483647: the tweak uses 60 seconds instead'));
  }
  await interval.fill('45');
  await interval.press('Tab');
  await eventually('the field writes tempovueTime as typed', () => prefs().tempovueTime === '45');
  await eventually('and the note goes', async () => (await page.locator('.row-note.unused').count()) === 0);
  check('with its description', (await interval.getAttribute('aria-describedby')) === null);
  if (hasControl) await eventually('the host has the interval', () => JSON.stringify(status().tempovue).includes('45'));
  const tooLong = '9'.repeat(5000);
  await interval.fill(tooLong);
  await interval.press('Tab');
  await eventually('a refused value says why', async () => (await page.locator('.row-note.refused').count()) === 1);
  await page.waitForTimeout(300);  // a refresh that follows must not clear it
  check('and keeps its message and its text', (await page.locator('.row-note.refused').textContent()).startsWith('too long') &&
        (await interval.inputValue()) === tooLong);
  check('nothing of it is stored', prefs().tempovueTime === '45');
  await interval.fill('45');

  // Moments: a typed time is stored as typed; an empty or impossible one is refused, never "now".
  await page.getByRole('button', {name: 'Set moments'}).click();
  await page.getByRole('button', {name: 'Add moment'}).click();
  const momentTime = page.getByRole('textbox', {name: 'Add moment'});
  await momentTime.waitFor();
  check('the add moment page says where Back goes', (await backTitle(page)) === 'Moments');
  await momentTime.fill('0830');
  await page.getByRole('button', {name: 'Save'}).click();
  await page.getByText('08:30').waitFor();
  await eventually('Save stores the time as typed', () => JSON.stringify(prefs().moments) === '["08:30"]');
  if (hasControl) await eventually('the host has the moment', () => JSON.stringify(status().tempovue).includes('08:30'));
  await page.getByRole('button', {name: 'Add moment'}).click();
  for (const bad of ['', '2561']) {
    await momentTime.fill(bad);
    await page.getByRole('button', {name: 'Save'}).click();
    await eventually(`Save with '${bad}' is refused with a message`, async () => (await page.locator('.row-note.refused').count()) === 1);
    check(`and stays on the page, storing nothing ('${bad}')`, (await page.locator('#title').textContent()) === 'Add moment' &&
          JSON.stringify(prefs().moments) === '["08:30"]');
  }
  await momentTime.fill('9:00 PM');
  await momentTime.press('Enter');
  await page.getByText('21:00').waitFor();
  await eventually('Enter saves a good time after refused ones', () => JSON.stringify(prefs().moments) === '["08:30","21:00"]');
  await page.getByRole('button', {name: 'Add moment'}).click();
  await momentTime.fill('6:00 am');
  await momentTime.press('Enter');
  await eventually('a third moment is stored at the end of the list', () => JSON.stringify(prefs().moments) === '["08:30","21:00","06:00"]');
  await eventually('and the list shows the moments in time order', async () =>
    JSON.stringify(await page.locator('.row .cell .label').allTextContents()) === '["Add moment","06:00","08:30","21:00"]');
  await page.getByRole('button', {name: 'Add moment'}).click();
  await momentTime.fill('0830');
  await momentTime.press('Enter');
  await eventually('a moment listed already is refused with a message', async () =>
    (await page.locator('#problem').textContent()).includes('08:30 is a moment already'));
  check('and stored once only', JSON.stringify(prefs().moments) === '["08:30","21:00","06:00"]');
  await page.locator('#back').click();
  await page.getByRole('button', {name: 'Edit'}).click();
  await page.getByRole('button', {name: 'Delete 06:00', exact: true}).click();
  await page.getByRole('button', {name: 'Delete 06:00 now'}).click();
  await eventually('the early moment is deleted', () => JSON.stringify(prefs().moments) === '["08:30","21:00"]');
  await page.getByRole('button', {name: 'Done'}).click();
  if (hasControl) await eventually('the host has the moments', () => JSON.stringify(status().pendingMoments).includes('21:00'));

  // Deleting asks once.
  await page.getByRole('button', {name: 'Edit'}).click();
  await page.getByRole('button', {name: 'Delete 21:00', exact: true}).click();
  const confirm = page.getByRole('button', {name: 'Delete 21:00 now'});
  await confirm.waitFor();
  check('the minus only asks', JSON.stringify(prefs().moments) === '["08:30","21:00"]');
  check('and the question has the focus', await confirm.evaluate((e) => e === document.activeElement));
  await page.keyboard.press('Enter');
  await eventually('confirming deletes it', () => JSON.stringify(prefs().moments) === '["08:30"]');
  await eventually('and its row', async () => (await page.getByText('21:00').count()) === 0);
  check('the focus stays in the list', await page.evaluate(() => document.querySelector('#page').contains(document.activeElement)));
  if (hasControl) {
    await eventually('the deleted moment is gone from the host at once', () => {
      const s = status();
      return s && !s.error && !JSON.stringify(s.pendingMoments).includes('21:00') && !JSON.stringify(s.pendingMoments).includes('06:00');
    });
  }

  // Two tabs under the two modes stay quiet, each keeps its own picker, and a change in one shows
  // in the other.
  const second = await context.newPage();
  watch(second);
  const requests = {one: 0, two: 0};
  page.on('request', (r) => { if (r.url().includes('/api/page')) requests.one++; });
  second.on('request', (r) => { if (r.url().includes('/api/page')) requests.two++; });
  await page.goto(url + '#/lumirollSettings');
  await page.getByRole('button', {name: /^Homescreen/}).waitFor();
  await second.goto(url + '#/tempovueSettings');
  await second.getByRole('button', {name: /^Homescreen/}).waitFor();
  await page.waitForTimeout(500);
  requests.one = requests.two = 0;
  await page.waitForTimeout(2000);
  check('two tabs under the two modes stay quiet', requests.one + requests.two <= 2, JSON.stringify(requests));
  await second.getByRole('button', {name: 'Set moments'}).click();
  await second.getByRole('button', {name: 'Add moment'}).click();
  await second.getByRole('textbox', {name: 'Add moment'}).fill('06:15');
  await second.getByRole('textbox', {name: 'Add moment'}).press('Tab');
  await page.getByRole('switch', {name: 'Perspective zoom'}).click();
  await eventually('a change in one tab is in the file', () => prefs().perspectiveZoomLumiroll === false);
  await page.goto(url + '#/tempovueSettings/tempovueMoments/Add%20moment');
  await page.getByRole('textbox', {name: 'Add moment'}).fill('23:45');
  await page.getByRole('textbox', {name: 'Add moment'}).press('Tab');
  await page.locator('#back').click();
  await page.getByRole('button', {name: 'Add moment'}).waitFor();
  await second.getByRole('button', {name: 'Save'}).click();
  await eventually('each tab saves its own picker\'s time', () => JSON.stringify(prefs().moments) === '["08:30","06:15"]');
  await eventually('the other tab\'s moments list shows it at once', async () => (await page.getByText('06:15').count()) === 1);
  await second.goto(url + '#/lumirollSettings');
  const zoom = second.getByRole('switch', {name: 'Perspective zoom'});
  await zoom.waitFor();
  await page.goto(url + '#/lumirollSettings');
  await page.getByRole('switch', {name: 'Perspective zoom'}).click();
  await eventually('another tab updates live', async () => (await zoom.isChecked()) === true);
  await second.close();

  // Many tabs at once: the browser's few connections to the host are not all taken by event streams.
  const many = [];
  for (let i = 0; i < 8; i++) {
    const tabPage = await context.newPage();
    watch(tabPage);
    await tabPage.goto(url + '#/generalSettings');
    await tabPage.getByRole('switch', {name: 'Enabled'}).waitFor();
    many.push(tabPage);
  }
  await many[7].getByRole('switch', {name: 'Enabled'}).click();
  await eventually('the ninth tab still works', () => prefs().lumirollGeneralEnabled === false);
  await eventually('and the first of them hears of it', async () => (await many[0].getByRole('switch', {name: 'Enabled'}).isChecked()) === false);
  await many[0].getByRole('switch', {name: 'Enabled'}).click();
  await eventually('and changes it back', () => prefs().lumirollGeneralEnabled === true);
  for (const tabPage of many) await tabPage.close();

  // A page opened from its address: Back stays in the app and says where it goes.
  const direct = await context.newPage();
  watch(direct);
  await direct.goto(url + '#/lumirollSettings/blurSettingsLumiroll');
  await direct.getByRole('slider').waitFor();
  check('a directly opened page names its parent on Back', (await backTitle(direct)) === 'Lumiroll');
  await direct.locator('#back').click();
  await eventually('Back goes to the parent page', async () => (await direct.locator('#title').textContent()) === 'Lumiroll' &&
    direct.url().endsWith('#/lumirollSettings'));
  await direct.locator('#back').click();
  await eventually('and again to the root, inside the app', async () => (await direct.locator('#title').textContent()) === 'Lumiroll' &&
    (await direct.getByRole('button', {name: 'General'}).count()) === 1);
  await direct.reload();
  await direct.goto(url + '#/tempovueSettings/tempovueMoments');
  await direct.reload();
  await direct.getByRole('button', {name: 'Add moment'}).waitFor();
  check('a reloaded page names its parent on Back', (await backTitle(direct)) === 'Tempovue and moments' || (await backTitle(direct)) === 'Back');
  await direct.close();

  // The device view: a lock switches the wallpapers, the view says whether the device is locked,
  // and the last wallpapers stay across a reload.
  await page.goto(url + 'device');
  await page.getByRole('button', {name: 'Lock', exact: true}).waitFor();
  if (hasControl) {
    await eventually('the device view says what to do while an album is missing', async () =>
      (await page.locator('#guide').textContent()).includes('Homescreen'));
    await page.getByRole('button', {name: 'Unlock'}).click();
    await eventually('the view says the device is unlocked', async () => (await page.locator('#device-state').textContent()).startsWith('Unlocked'));
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('and then locked', async () => (await page.locator('#device-state').textContent()).startsWith('Locked'));
    await eventually('the lock screen shows a wallpaper after Lock', async () =>
      page.locator('#lock-image').evaluate((img) => !img.hidden && img.complete && img.naturalWidth > 0), 10000);
    await eventually('the strip shows the wallpaper applied', async () =>
      page.locator('#strip img').first().evaluate((img) => img.complete && img.naturalWidth > 0 && img.src.includes('/wallpaper/recent')), 10000);
    await page.reload();
    await eventually('and keeps it across a reload', async () => (await page.locator('#strip img').count()) >= 1);
    const guide = () => page.locator('#guide').textContent();
    await eventually('each screen shows its next photo', async () =>
      (await page.locator('#lock-next').textContent()).startsWith('Next: Travel / IMG_000'));
    await eventually('each wallpaper of the strip is captioned with its album, photo, blur and when', async () =>
      /^Lock screenTravelIMG_\d+no blur(just now|\d+ s ago) \(open larger\)$/.test(await page.locator('#strip .recent-item').first().textContent()));
    await page.locator('#strip .recent-item').first().click();
    await eventually('and opens larger on a click', async () =>
      page.locator('dialog.larger').evaluate((d) => d.open && d.querySelector('img').complete && d.querySelector('img').naturalWidth > 0));
    await page.screenshot({path: path.join(out, 'device-larger-390-light.png')});
    await page.keyboard.press('Escape');
    await eventually('Escape closes it', async () => page.locator('dialog.larger').evaluate((d) => !d.open));

    // A trigger that changes nothing says why, from the host's own reasons.
    const hour = Number(status().now.slice(11, 13));
    const two = (n) => String(n % 24).padStart(2, '0') + ':00';
    hostRuns('set cycleEnabledLumiroll bool true', `set cycleStartTime string ${two(hour + 2)}`, `set cycleEndTime string ${two(hour + 3)}`,
             'post com.dervaki.lumiroll/reloadLumirollSettings');
    await eventually('the schedule shows the daily window at once', async () =>
      (await page.locator('#mode').textContent()) === `on, at locks from ${two(hour + 2)} to ${two(hour + 3)}`);
    await page.getByRole('button', {name: 'Unlock'}).click();
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('a lock outside the daily window says so, with the next switch', async () =>
      (await guide()).includes(`The last lock changed nothing: Outside the daily window ${two(hour + 2)}–${two(hour + 3)}: the next switch is at ${two(hour + 2)}.`));
    check('and does not ask for another lock', !(await guide()).includes('Press Unlock'));
    await page.screenshot({path: path.join(out, 'device-outside-window-390-light.png'), fullPage: true});
    hostRuns('set cycleEnabledLumiroll bool false', 'set tempovueEnabled bool true', 'set tempovueTime string 1', ...reloadBoth);
    await eventually('Tempovue on with no album says so', async () =>
      (await guide()).includes('Tempovue is on but no Tempovue album is chosen for Lockscreen and Homescreen.'));
    await eventually('after its timer fired', async () => (await guide()).includes('Tempovue’s timer changed nothing'));
    check('the schedule has a Tempovue line', (await page.locator('#tempovue').textContent()) === 'on, every 1 s');
    check('and its next firing', (await page.locator('#timer').textContent()) !== 'not armed');
    await page.screenshot({path: path.join(out, 'device-tempovue-no-album-390-light.png'), fullPage: true});
    hostRuns('set tempovueEnabled bool false', 'set lumirollGeneralEnabled bool false', ...reloadBoth);
    await eventually('General switched off shows on the state line', async () =>
      (await page.locator('#device-state').textContent()).includes('Lumiroll off in General'));
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('and a lock says why it changed nothing', async () =>
      (await guide()).includes('The last lock changed nothing: Lumiroll is switched off in General.'));
    await page.screenshot({path: path.join(out, 'device-general-off-390-light.png'), fullPage: true});
    hostRuns('set lumirollGeneralEnabled bool true', ...reloadBoth);
    await eventually('and the reason goes once it is mended', async () => !(await guide()).includes('switched off in General'));
    hostRuns('deny-photos');
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('photo access refused says so', async () =>
      (await guide()).includes('The last lock changed nothing: Lumiroll may not read the photos: access to them is refused.'));
    hostRuns('allow-photos');

    // The panel beside the settings follows a chooser's change without a reload.
    await page.setViewportSize({width: 1280, height: 800});
    await page.goto(url + '#/lumirollSettings/albumNamesHomescreenLumiroll');
    await page.locator('.device-panel #guide').filter({hasText: 'Homescreen'}).waitFor();
    await page.getByRole('option', {name: EVIL}).click();
    await eventually('the panel shows the chosen album at once', async () =>
      !(await page.locator('.device-panel #guide').textContent()).includes('Homescreen') &&
      (await page.locator('.device-panel #home-next').textContent()).includes(EVIL));
    check('the chooser shows each album\'s photo count and thumbnail', (await page.getByRole('option', {name: 'Travel'}).textContent()).includes('3 photos') &&
          await page.getByRole('option', {name: 'Travel'}).locator('img').evaluate((img) => img.complete && img.naturalWidth > 0));
    await page.screenshot({path: path.join(out, 'panel-after-chooser-1280-light.png')});
    check('the chooser\'s and the panel\'s pictures are small copies of the photos', await page.evaluate(() =>
      [...document.querySelectorAll('.entry .thumb img, .next-thumb')].every((img) =>
        img.src.endsWith('&size=thumb') && img.complete && img.naturalWidth > 0 && Math.max(img.naturalWidth, img.naturalHeight) <= 256)));

    // A full strip for the pages below.
    for (let i = 0; i < 7; i++) hostRuns('unlock', 'lock');
    await eventually('the strip fills', async () => (await page.locator('.device-panel #strip li').count()) >= 12, 20000);
    await page.setViewportSize({width: 390, height: 844});
  } else {
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('without a home-screen host the view says so', async () => !(await page.locator('.problem').first().isHidden()));
  }

  // Every page at both widths, light and dark: axe-core finds nothing, and a screenshot is kept.
  const axeSource = fs.readFileSync(createRequire(path.join(path.resolve(args.modules), 'package.json')).resolve('axe-core/axe.min.js'), 'utf8');
  const pages = [
    ['root', ''], ['general', 'generalSettings'], ['lumiroll', 'lumirollSettings'],
    ['lumiroll-mode', 'lumirollSettings/wallpaperModeLumiroll'], ['lumiroll-album', 'lumirollSettings/albumNamesLockscreenLumiroll'],
    ['lumiroll-blur', 'lumirollSettings/blurSettingsLumiroll'], ['cycle', 'lumirollSettings/cycleSettingsLumiroll'],
    ['tempovue', 'tempovueSettings'], ['tempovue-blur', 'tempovueSettings/blurSettingsTempovue'],
    ['moments', 'tempovueSettings/tempovueMoments'], ['add-moment', 'tempovueSettings/tempovueMoments/Add%20moment'],
    ['device', null],
    // A recent wallpaper opened larger.
    ['device-larger', null, async (p) => {
      if (!hasControl) return;
      await p.locator('#strip .recent-item').first().click();
      await p.locator('dialog.larger[open] img').waitFor();
    }, async (p) => { if (hasControl) await p.keyboard.press('Escape'); }],
    // Edit mode with a deletion asked, and a time refused.
    ['moments-edit', 'tempovueSettings/tempovueMoments', async (p) => {
      await p.getByRole('button', {name: 'Edit'}).click();
      await p.getByRole('button', {name: 'Delete 08:30', exact: true}).click();
      await p.getByRole('button', {name: 'Delete 08:30 now'}).waitFor();
    }, async (p) => p.getByRole('button', {name: 'Done'}).click()],
    ['tempovue-unused-interval', 'tempovueSettings', async (p) => {
      await p.getByRole('textbox', {name: 'Interval', exact: true}).fill('2147483648');
      await p.getByRole('textbox', {name: 'Interval', exact: true}).press('Tab');
      await p.locator('.row-note.unused').waitFor();
    }, async (p) => {
      await p.getByRole('textbox', {name: 'Interval', exact: true}).fill('45');
      await p.getByRole('textbox', {name: 'Interval', exact: true}).press('Tab');
      await p.locator('.row-note.unused').waitFor({state: 'detached'});
    }],
    ['add-moment-refused', 'tempovueSettings/tempovueMoments/Add%20moment', async (p) => {
      await p.getByRole('textbox', {name: 'Add moment'}).fill('2561');
      await p.getByRole('textbox', {name: 'Add moment'}).press('Enter');
      await p.locator('.row-note.refused').waitFor();
    }, async () => {}],
  ];
  // Opens each page in `p` at `width` x `height` (CSS pixels) and checks it: no sideways scroll,
  // axe-core finds nothing, a screenshot is kept, light and dark. Zoomed, a page is laid out in half
  // the CSS pixels, as the browser's 200% zoom does, and nothing on it may be cut off or overlap.
  async function visit(p, width, height, {zoom = 100} = {}) {
    await p.setViewportSize({width, height});
    const size = zoom === 100 ? `${width}` : `${width * zoom / 100}-zoom${zoom}`;
    for (const [name, hash, before, after] of pages) {
      await p.goto(hash === null ? url + 'device' : url + '#/' + hash);
      if (hash === null) {
        await p.locator('#device-state').filter({hasText: /ocked|reached/}).waitFor();
        if (hasControl) await p.locator('#strip li').nth(11).waitFor();
        await p.waitForTimeout(300);
        if (width === 1280) {
          check('the device view\'s main parts fit 1280x800', await p.evaluate(() =>
            [...document.querySelectorAll('.device-screens, .device-side, .recent')].every((e) => e.getBoundingClientRect().bottom <= innerHeight)));
        }
      }
      else {
        const last = decodeURIComponent(hash.split('/').pop() || '');
        await p.waitForFunction((want) => {
          const path = decodeURIComponent(location.hash.replace(/^#\/?/, '')).split('/').pop() || '';
          return document.querySelector('#page').children.length > 0 && path === want;
        }, last);
        await p.waitForTimeout(150);
      }
      if (before) await before(p);
      check(`${name} at ${size} has no sideways scroll`, await p.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
      if (zoom !== 100) {
        const faults = await p.evaluate(layoutFaults);
        check(`nothing on ${name} at ${size} is cut off or overlaps`, faults.length === 0, faults.slice(0, 6).join('; '));
      }
      for (const scheme of ['light', 'dark']) {
        await p.emulateMedia({colorScheme: scheme});
        const shot = `${name}-${size}-${scheme}`;
        await p.screenshot({path: path.join(out, shot + '.png'), fullPage: true});
        await p.evaluate(axeSource);
        // Violations, and the "incomplete" items of the kinds that once stood here: a dangling
        // description, a name that differs from the label, a region the keyboard cannot scroll.
        const watched = ['aria-valid-attr-value', 'label-content-name-mismatch', 'scrollable-region-focusable'];
        const found = await p.evaluate((watched) => axe.run(document, {
          runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']},
          rules: {'label-content-name-mismatch': {enabled: true}, 'scrollable-region-focusable': {enabled: true}},
        }).then((r) => [...r.violations, ...r.incomplete.filter((v) => watched.includes(v.id))]
          .map((v) => `${v.id} (${v.nodes.length}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')})`)), watched);
        check(`axe finds nothing on ${shot}`, found.length === 0, found.join('; '));
      }
      await p.emulateMedia({colorScheme: 'light'});
      if (after) await after(p);
    }
  }
  for (const [width, height] of [[390, 844], [1280, 800]]) await visit(page, width, height);
  // At 200% zoom: 390x844 and 1280x800 windows lay pages out in 195x422 and 640x400 CSS pixels; the
  // screenshots are taken at the windows' own pixels.
  const zoomed = await browser.newContext({viewport: {width: 640, height: 400}, deviceScaleFactor: 2});
  const zoomedPage = await zoomed.newPage();
  watch(zoomedPage);
  await zoomedPage.goto(address);
  await zoomedPage.locator('#page').getByRole('button').first().waitFor();
  for (const [width, height] of [[195, 422], [640, 400]]) await visit(zoomedPage, width, height, {zoom: 200});
  await zoomed.close();

  check('nothing ran an alert', dialogs === 0);
  check('every photo the pages loaded was a small copy', photoAnswers.length > 0 && photoAnswers.every(([u, s, n]) =>
    u.endsWith('&size=thumb') && s === 200 && n > 0 && n < 64 * 1024), JSON.stringify(photoAnswers.slice(0, 5)));

  // A browser without the cookie gets the page saying where the address is, and nothing else.
  const stranger = await browser.newContext({viewport: {width: 390, height: 844}});
  const outside = await stranger.newPage();
  const refused = await outside.goto(url);
  check('a browser without the address is refused', refused.status() === 403);
  await outside.getByRole('heading', {name: 'Open the Settings app from its address'}).waitFor();
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await outside.setViewportSize({width, height});
    for (const scheme of ['light', 'dark']) {
      await outside.emulateMedia({colorScheme: scheme});
      const shot = `address-needed-${width}-${scheme}`;
      await outside.screenshot({path: path.join(out, shot + '.png'), fullPage: true});
      await outside.evaluate(axeSource);
      const found = await outside.evaluate(() => axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})
        .then((r) => r.violations.map((v) => v.id)));
      check(`axe finds nothing on ${shot}`, found.length === 0, found.join('; '));
    }
  }
  await stranger.close();
  await browser.close();

  // Refusals, from outside a browser.
  const token = (await raw(address)).text.match(/name="lumiroll-token" content="([0-9a-f]+)"/)[1];
  const change = JSON.stringify({path: [], op: 'save'});
  const crossOrigin = await raw(origin + '/api/act', {method: 'POST', body: change,
    headers: {'Origin': 'http://evil.example', 'X-Lumiroll-Token': token, 'Content-Type': 'application/json'}});
  check('a cross-origin POST is refused', crossOrigin.status === 403, crossOrigin.status);
  const foreignHost = await raw(address, {headers: {Host: 'evil.example'}});
  check('a foreign Host header is refused', foreignHost.status === 421, foreignHost.status);
}

let status = 0;
let failureShot = null;
try {
  await main();
} catch (e) {
  console.error(e);
  if (failureShot) await failureShot().catch(() => {});
  status = 1;
} finally {
  for (const c of children.reverse()) c.kill('SIGTERM');
  fs.rmSync(root, {recursive: true, force: true});
}
process.exit(status || (failures ? 1 : 0));
