// The Settings app and the device view in Debian's Chromium, driven by Playwright: every change a
// person makes is checked in the preferences file (and in the home-screen host's status when that
// host can be reached), and the server's refusals are checked from outside the browser.
//
//   node settings_web.test.mjs --lumiroll BIN --modules DIR --out DIR
//
// DIR of --modules holds node_modules with playwright-core (npm ci from this folder's lock file);
// --out receives the screenshots. Exit 77 (skipped) when Chromium or dbus-daemon is missing.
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

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const photos = run(['sample-photos', path.join(root, 'var/mobile/Media/Albums'), `Travel=3,${EVIL}=1`], process.env);
  if (photos.status !== 0) throw new Error('sample-photos: ' + photos.stderr);

  // A private bus for this run, so the two hosts find each other and nobody else.
  const bus = await start(['dbus-daemon', '--session', '--nofork', '--print-address=1'], process.env, (l) => l.trim() || null);
  const env = {...process.env, DBUS_SESSION_BUS_ADDRESS: bus.value.trim()};
  const hasControl = run(['status', '--help'], env).status === 0;
  if (hasControl) {
    // Commands from standard input too, where this build asks for them to be named.
    const commands = /--commands/.test(run(['springboard', '--help'], env).stdout) ? ['--commands', '-'] : [];
    start([lumiroll, 'springboard', '--root', root, ...commands], env, () => null).catch((e) => check('the home-screen host runs', false, e.message));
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
  const url = settings.value;
  const origin = url.replace(/\/$/, '');

  const browser = await chromium.launch({executablePath: chromiumPath,
                                         args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []});
  const context = await browser.newContext({viewport: {width: 414, height: 860}});
  const page = await context.newPage();
  let dialogs = 0;
  page.on('dialog', (d) => { dialogs++; d.dismiss(); });
  page.on('pageerror', (e) => check('no script error', false, e.message));

  await page.goto(url);
  await page.getByRole('button', {name: 'General'}).waitFor();
  check('the root page comes first', (await page.locator('#title').textContent()) === 'Lumiroll');

  // A switch.
  await page.getByRole('button', {name: 'Lumiroll', exact: true}).click();
  const shuffle = page.getByRole('switch', {name: 'Shuffle wallpapers'});
  await shuffle.waitFor();
  await shuffle.check();
  await eventually('the switch writes shuffleLumiroll', () => prefs().shuffleLumiroll === true);
  if (hasControl) await eventually('the home-screen host has the switch', () => status().lumiroll?.shuffleLumiroll === true);

  // An album, from the rows the library scan brings.
  await page.getByRole('button', {name: 'Lockscreen'}).click();
  await page.getByRole('button', {name: 'Travel'}).waitFor();
  const evil = page.getByRole('button', {name: EVIL});
  check('the album named like markup shows as its characters', (await evil.textContent()).includes(EVIL));
  check('and makes no element', (await page.locator('img[src="x"]').count()) === 0);
  await page.getByRole('button', {name: 'Travel'}).click();
  await eventually('choosing writes the album', () => prefs().albumNameLockscreenLumiroll === 'Travel');
  if (hasControl) await eventually('the host has the album', () => status().lumiroll?.albumNameLockscreenLumiroll === 'Travel');
  await eventually('the chosen entry is checked', async () =>
    (await page.getByRole('button', {name: 'Travel'}).getAttribute('aria-pressed')) === 'true');
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({colorScheme: scheme});
    await page.screenshot({path: path.join(out, `chooser-${scheme}.png`), fullPage: true});
  }
  await page.emulateMedia({colorScheme: 'light'});
  await page.goBack();
  await page.getByRole('button', {name: 'Blur settings'}).waitFor();

  // The blur slider.
  await page.getByRole('button', {name: 'Blur settings'}).click();
  const slider = page.getByRole('slider');
  await slider.waitFor();
  check('the slider is named by its section', (await slider.getAttribute('aria-label')) === 'MC BLURRY WITH SMARTIES');
  await slider.evaluate((s) => { s.value = '20'; s.dispatchEvent(new Event('change', {bubbles: true})); });
  await eventually('the slider writes blurStrengthLumiroll', () => prefs().blurStrengthLumiroll === 20);
  if (hasControl) await eventually('the host has the blur', () => Number(status().lumiroll?.blurStrengthLumiroll) === 20);

  // A cycle time, through the browser's back button and the Cycle page.
  await page.goBack();
  await page.getByRole('button', {name: 'Cycle settings'}).click();
  const startTime = page.getByRole('textbox', {name: 'START TIME'});
  await startTime.waitFor();
  await startTime.fill('07:30');
  await eventually('the picker writes cycleStartTime', () => prefs().cycleStartTime === '07:30');
  if (hasControl) await eventually('the host has the cycle start', () => JSON.stringify(status().lumiroll).includes('07:30'));
  await page.goBack();
  await page.goBack();
  await page.getByRole('button', {name: 'Tempovue and moments'}).waitFor();

  // An interval.
  await page.getByRole('button', {name: 'Tempovue and moments'}).click();
  const interval = page.getByPlaceholder('Enter interval in seconds ...');
  await interval.fill('45');
  await interval.press('Tab');
  await eventually('the field writes tempovueTime as typed', () => prefs().tempovueTime === '45');
  if (hasControl) await eventually('the host has the interval', () => JSON.stringify(status().tempovue).includes('45'));

  // A moment, added and deleted.
  await page.getByRole('button', {name: 'Set moments'}).click();
  await page.getByRole('button', {name: 'Add moment'}).click();
  await page.getByRole('textbox', {name: 'Add moment'}).fill('21:00');
  await page.getByRole('button', {name: 'Save'}).click();
  await page.getByText('21:00').waitFor();
  await eventually('Save stores the moment', () => JSON.stringify(prefs().moments) === '["21:00"]');
  if (hasControl) await eventually('the host has the moment', () => JSON.stringify(status().tempovue).includes('21:00'));
  await page.getByRole('button', {name: 'Edit'}).click();
  await page.getByRole('button', {name: 'Delete 21:00'}).click();
  await eventually('deleting removes it', () => JSON.stringify(prefs().moments) === '[]');
  await eventually('and its row', async () => (await page.getByText('21:00').count()) === 0);
  // A deleted moment posts nothing (the host keeps its moments until the next Tempovue reload).
  if (hasControl) await eventually('the home-screen host answers status', () => status() && !status().error);

  // The root page, light and dark.
  await page.goto(url);
  await page.getByRole('button', {name: 'General'}).waitFor();
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({colorScheme: scheme});
    await page.screenshot({path: path.join(out, `root-${scheme}.png`), fullPage: true});
  }
  await page.emulateMedia({colorScheme: 'light'});

  // The device view: a lock switches the lock-screen wallpaper.
  await page.getByRole('link', {name: 'Device view'}).click();
  await page.getByRole('button', {name: 'Lock', exact: true}).waitFor();
  if (hasControl) {
    await page.getByRole('button', {name: 'Unlock'}).click();
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('the lock screen shows a wallpaper after Lock', async () =>
      page.locator('#lock-image').evaluate((img) => !img.hidden && img.complete && img.naturalWidth > 0), 10000);
  } else {
    await page.getByRole('button', {name: 'Lock', exact: true}).click();
    await eventually('without a home-screen host the view says so', async () => !(await page.locator('#problem').isHidden()));
  }
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({colorScheme: scheme});
    await page.screenshot({path: path.join(out, `device-${scheme}.png`), fullPage: true});
  }
  check('nothing ran an alert', dialogs === 0);
  await browser.close();

  // Refusals, from outside a browser.
  const token = (await raw(url)).text.match(/name="lumiroll-token" content="([0-9a-f]+)"/)[1];
  const change = JSON.stringify({path: [], op: 'save'});
  const crossOrigin = await raw(origin + '/api/act', {method: 'POST', body: change,
    headers: {'Origin': 'http://evil.example', 'X-Lumiroll-Token': token, 'Content-Type': 'application/json'}});
  check('a cross-origin POST is refused', crossOrigin.status === 403, crossOrigin.status);
  const foreignHost = await raw(url, {headers: {Host: 'evil.example'}});
  check('a foreign Host header is refused', foreignHost.status === 421, foreignHost.status);
}

let status = 0;
try {
  await main();
} catch (e) {
  console.error(e);
  status = 1;
} finally {
  for (const c of children.reverse()) c.kill('SIGTERM');
  fs.rmSync(root, {recursive: true, force: true});
}
process.exit(status || (failures ? 1 : 0));
