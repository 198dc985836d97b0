// Kemora's browser test: Debian's chromium (through puppeteer-core, no browser download) plays
// the static build-web/ folder served on the loopback.
//
//   node tests/web/browser_test.js [build-web] [--shots DIR]
//   (KEMORA_REFERENCE names the desktop's web_reference_shots program; tests/web/run.sh sets it)
//
// Checks: the menu, level 0, level 33 and the runner look like the desktop build's at the same
// game time (both replay fixed steps; the desktop's picture comes from web_reference_shots under
// Xvfb), and the characters have bodies there (their clothes' colours where they stand); a touch
// tap on a card and on Play starts level 0; the automated player reaches level 2 and a reload
// keeps the level and heart score; a phone at device scale 3 held upright is asked to turn, plays
// sideways by touch, and draws no more pixels than its budget; two tabs share the saves without
// losing any (the second says on screen that it cannot save); a hidden page pauses game and sound;
// the game sees the browser go offline and starts again from the offline cache without a server;
// a browser without WebGL 2 gets a clear page; the page's fetch reaches a server (remote
// configuration); and nothing is written to the console as an error or as a WebGL warning.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const shotsAt = args.indexOf('--shots');
const SHOTS = shotsAt >= 0 ? args.splice(shotsAt, 2)[1] : null;
const ROOT = path.resolve(args[0] || path.join(__dirname, '../../build-web'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json' };

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// The static folder, plus the services settings that point the remote configuration at this
// same server, and the endpoint itself (which counts its requests).
const remote = { requests: 0 };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/services.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ remoteConfig: { url: `http://127.0.0.1:${server.address().port}/remote-config` } }));
      return;
    }
    if (url.pathname === '/remote-config') {
      remote.requests++;
      res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end('{}');
      return;
    }
    const file = path.join(ROOT, path.normalize(url.pathname === '/' ? '/index.html' : url.pathname));
    if (!file.startsWith(ROOT) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Every console line of every page; errors, and any complaint of WebGL (a dropped draw is only a
// warning there), fail the run.
async function open(browser, base, query, viewport, errors, log, wait = true) {
  const page = await browser.newPage();
  page.on('console', (m) => {
    const text = m.text();
    log.push(text);
    if (m.type() === 'error') errors.push(text);
    else if (m.type() === 'warn' && /WebGL|GL_INVALID|GL ERROR/i.test(text)) errors.push('WebGL warning: ' + text);
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  await page.setViewport(viewport);
  await page.goto(base + '/' + query);
  if (wait) await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
  return page;
}

// --- the desktop's picture and the browser's, at the same game time ---------------------------
const STEP = 1 / 60;
const SCENES = [
  // name, the stored progress, the game's flags, the capture plan, and points on the characters'
  // clothes (x, y in 1280x720) with what they are.
  { name: 'menu', prefs: null, flags: [], plan: { step: STEP, frames: 120 }, bodies: [] },
  { name: 'level0', prefs: null, flags: ['--girl', '1', '--autoplay', 'best'], plan: { step: STEP, frames: 720 },
    bodies: [[207, 468, "his shirt"], [210, 522, "his trousers"], [768, 492, "her dress"]] },
  { name: 'level33', prefs: { LEVEL_1: 33, GIRL_TYPE: 1 }, flags: ['--girl', '1', '--autoplay', 'best'],
    plan: { step: STEP, frames: 720 },
    bodies: [[655, 470, 'the green shirt'], [800, 452, 'the grey sweater'], [424, 488, "the waitress's dress"],
             [528, 470, 'the pink top']] },
  { name: 'runner', prefs: { LEVEL_1: 33, GIRL_TYPE: 1 }, flags: ['--girl', '1', '--autoplay', 'best'],
    plan: { step: 0.05, frames: 120, fromRunner: true },
    bodies: [[404, 420, 'his shirt'], [303, 462, 'her dress']] },
];
const SEED = '3';
const PICTURES_ONLY = Symbol('pictures only');

function desktopShot(scene, dir) {
  const data = path.join(dir, scene.name + '-data');
  fs.mkdirSync(data, { recursive: true });
  if (scene.prefs) fs.writeFileSync(path.join(data, 'prefs.json'), JSON.stringify(scene.prefs));
  const out = path.join(dir, scene.name + '-desktop.png');
  const args = ['-a', '-s', '-screen 0 1280x720x24', process.env.KEMORA_REFERENCE, '--step', String(scene.plan.step),
                '--frames', String(scene.plan.frames), '--out', out, '--data-dir', data, '--seed', SEED, ...scene.flags];
  if (scene.plan.fromRunner) args.push('--runner');
  try {
    execFileSync('xvfb-run', args, { stdio: 'pipe' });
  } catch (e) {
    throw new Error(`the desktop's ${scene.name} picture failed: ${e.stderr || e.message}`);
  }
  return fs.readFileSync(out);
}

function queryOf(scene) {
  const q = new URLSearchParams();
  for (let i = 0; i < scene.flags.length; i += 2) q.set(scene.flags[i].slice(2), scene.flags[i + 1]);
  q.set('seed', SEED);
  q.set('shot-step', String(scene.plan.step));
  q.set('shot-frames', String(scene.plan.frames));
  if (scene.plan.fromRunner) q.set('shot-runner', '');
  return '?' + q.toString();
}

// Stores progress the way a player's earlier visit would have: written into the data folder and
// copied to IndexedDB by the page, before the page that plays opens.
async function storeProgress(context, base, prefs, errors) {
  const page = await open(context, base, '', { width: 1280, height: 720 }, errors, []);
  await page.evaluate(async (text) => {
    Module.FS.writeFile('/data/prefs.json', text);
    const saved = window.kemoraSaved || 0;
    Module.kemoraFlush();
    while ((window.kemoraSaved || 0) === saved) await new Promise((r) => setTimeout(r, 50));
  }, JSON.stringify(prefs));
  await page.close();
}

async function browserShot(context, base, scene, errors, log) {
  if (scene.prefs) await storeProgress(context, base, scene.prefs, errors);
  const page = await open(context, base, queryOf(scene), { width: 1280, height: 720 }, errors, log);
  await page.waitForFunction(() => Module.FS && Module.FS.analyzePath('/tmp/kemora-shot.png').exists,
                             { timeout: 900000, polling: 500 });
  const png = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/tmp/kemora-shot.png'))));
  await page.close();
  return png;
}

// Compares two 1280x720 PNGs in a blank page: the mean colour of 20x20 blocks may differ by a
// rasteriser's margin (28 a channel, in at most 0.5 % of the blocks); and each body point (a 5x5
// average) must be the desktop's colour there within 16 a channel.
async function compare(page, a, b, bodies) {
  return page.evaluate(async (a64, b64, points) => {
    const read = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, d: g.getImageData(0, 0, img.width, img.height).data };
    };
    const A = await read(a64), B = await read(b64);
    if (A.w !== B.w || A.h !== B.h) return { size: `${A.w}x${A.h} against ${B.w}x${B.h}` };
    const mean = (I, x0, y0, n) => {
      const s = [0, 0, 0];
      for (let y = y0; y < y0 + n; y++) for (let x = x0; x < x0 + n; x++)
        for (let k = 0; k < 3; k++) s[k] += I.d[(y * I.w + x) * 4 + k];
      return s.map((v) => v / (n * n));
    };
    const far = (p, q, tol) => p.some((v, k) => Math.abs(v - q[k]) > tol);
    let blocks = 0, off = 0;
    for (let y = 0; y + 20 <= A.h; y += 20) for (let x = 0; x + 20 <= A.w; x += 20) {
      blocks++;
      if (far(mean(A, x, y, 20), mean(B, x, y, 20), 28)) off++;
    }
    const bodies = points.map(([x, y, what]) => {
      const p = mean(A, x - 2, y - 2, 5).map(Math.round), q = mean(B, x - 2, y - 2, 5).map(Math.round);
      return { what, desktop: q, browser: p, ok: !far(p, q, 16) };
    });
    return { blocks, off, bodies };
  }, a.toString('base64'), b.toString('base64'), bodies);
}

async function shot(page, name) {
  const file = path.join(SHOTS || os.tmpdir(), name);
  await page.screenshot({ path: file });
  return file;
}

// RGBA of the page's screenshot at CSS pixel (x, y), read in the page through a canvas.
async function pixels(page, points) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (data, pts) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return pts.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data));
  }, png, points);
}

async function prefs(page) {
  return page.evaluate(() => {
    try { return JSON.parse(new TextDecoder().decode(Module.FS.readFile('/data/prefs.json'))); }
    catch (e) { return null; }
  });
}

const waitLog = (log, pattern, ms) => new Promise((resolve) => {
  const start = Date.now();
  const tick = () => {
    if (log.some((l) => pattern.test(l))) resolve(true);
    else if (Date.now() - start > ms) resolve(false);
    else setTimeout(tick, 100);
  };
  tick();
});

(async () => {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const launchArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                      '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.KEMORA_CHROMIUM || '/usr/bin/chromium',
                                           headless: true, args: launchArgs });
  const errors = [];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-web-'));
  try {
    // 0. The browser draws what the desktop draws, characters with their bodies.
    // KEMORA_WEB_SCENES=level0,runner plays only those; KEMORA_WEB_PICTURES_ONLY=1 stops after
    // the pictures (for a quick look at a renderer change).
    const only = (process.env.KEMORA_WEB_SCENES || '').split(',').filter(Boolean);
    const blank = await browser.newPage();
    for (const scene of SCENES.filter((s) => !only.length || only.includes(s.name))) {
      const desktop = desktopShot(scene, work);
      const context = await browser.createBrowserContext();
      const web = await browserShot(context, base, scene, errors, []);
      await context.close();
      fs.writeFileSync(path.join(SHOTS || work, scene.name + '-browser.png'), web);
      if (SHOTS) fs.writeFileSync(path.join(SHOTS, scene.name + '-desktop.png'), desktop);
      const r = await compare(blank, web, desktop, scene.bodies);
      if (r.size) { check(false, `${scene.name}: the browser's picture is ${r.size}`); continue; }
      check(r.off <= r.blocks * 0.005,
            `${scene.name}: the browser's picture matches the desktop's (${r.off} of ${r.blocks} blocks differ)`);
      for (const b of r.bodies)
        check(b.ok, `${scene.name}: a body is drawn at ${b.what} (browser ${b.browser}, desktop ${b.desktop})`);
    }
    await blank.close();
    if (process.env.KEMORA_WEB_PICTURES_ONLY === '1') throw PICTURES_ONLY;

    // 1. The menu at 1280x720, tapped like a phone.
    const log = [];
    const desk = { width: 1280, height: 720, hasTouch: true };
    let page = await open(browser, base, '', desk, errors, log);
    await sleep(1500);
    await shot(page, 'menu-1280x720.png');
    // Play button (pink), a card's face (light), the background (pale pink), the title (dark pink).
    const [play, card, corner] = await pixels(page, [[470, 640], [170, 540], [1270, 300]]);
    check(play[0] > 190 && play[1] < 160 && play[2] < 190, `menu: the Play button is drawn pink (${play})`);
    check(card[0] > 235 && card[1] > 235 && card[2] > 225, `menu: a girl's card is drawn (${card})`);
    check(corner[0] > 220 && corner[0] - corner[2] > 5, `menu: the pink background fills the page (${corner})`);
    check(await waitLog(log, /remote|Firebase Ready/i, 5000) && remote.requests > 0,
          `fetch: the remote configuration was requested through the browser (${remote.requests} requests)`);

    // Hidden, the page pauses the game and its sound (the menu music plays before).
    await page.evaluate(() => {
      window.kemoraAudio = { loud: 0, silentAfter: 0, loudAfter: 0, hidden: false };
      const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
      if (!node) return;
      const play = node.onaudioprocess;
      node.onaudioprocess = (e) => {
        play(e);
        const d = e.outputBuffer.getChannelData(0);
        let peak = 0;
        for (let i = 0; i < d.length; i++) peak = Math.max(peak, Math.abs(d[i]));
        const a = window.kemoraAudio;
        if (!a.hidden) { if (peak > 0.001) a.loud++; }
        else if (peak > 0.001) a.loudAfter++; else a.silentAfter++;
      };
    });
    await sleep(1500);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      setTimeout(() => { window.kemoraAudio.hidden = true; }, 300);  // buffers already queued play out
    });
    check(await waitLog(log, /page hidden, game paused/, 5000), 'hidden: "page hidden, game paused" logged');
    await sleep(1500);
    const audio = await page.evaluate(() => window.kemoraAudio);
    check(audio.loud > 0 && audio.silentAfter > 0 && audio.loudAfter === 0,
          `hidden: the music played (${audio.loud} loud buffers) and is silent while hidden (${audio.silentAfter} silent, ${audio.loudAfter} loud)`);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    check(await waitLog(log, /page visible, game resumed/, 5000), 'visible again: the game resumes');

    await page.touchscreen.tap(770, 400);  // Tuyết Nhi's card
    await sleep(400);
    await page.touchscreen.tap(470, 656);  // Play
    check(await waitLog(log, /SCENE: loaded GamePlay/, 30000), 'touch: a tap on a card and Play starts the level');
    await sleep(9000);
    await shot(page, 'level0-1280x720.png');
    const girl = (await prefs(page) || {}).GIRL_TYPE;
    check(girl === 3, `touch: the tapped card chose its girl (GIRL_TYPE ${girl})`);
    // Offline (the browser says so): the game sees it, and the offline runner can come.
    await page.setOfflineMode(true);
    check(await waitLog(log, /NET: the browser reports no connection/, 10000), 'offline: the game sees the connection gone');
    await sleep(3000);
    await shot(page, 'offline-1280x720.png');
    await page.setOfflineMode(false);
    check(await waitLog(log, /NET: the connection is back/, 10000), 'online again: the game sees the connection back');
    await page.close();

    // 2. The automated player to level 2, then a reload keeps the progress.
    const log2 = [];
    page = await open(browser, base, '?girl=2&autoplay=best&until-level=2&seed=7&reading=fast', { width: 1280, height: 720 },
                      errors, log2);
    const start = Date.now();
    while (Date.now() - start < 600000) {
      const status = await page.evaluate('window.kemoraRunStatus');
      if (status !== undefined) break;
      await sleep(500);
    }
    check(await page.evaluate('window.kemoraRunStatus') === 0, 'autoplay: the automated player reached level 2');
    await page.waitForFunction('(window.kemoraSaved || 0) > 0', { timeout: 10000 }).catch(() => {});
    await sleep(1000);  // the last copy to IndexedDB
    const before = await prefs(page) || {};
    check(before.LEVEL_2 >= 2, `autoplay: LEVEL_2 stored as ${before.LEVEL_2}`);
    await page.goto(base + '/');
    await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
    const after = await prefs(page) || {};
    check(after.LEVEL_2 === before.LEVEL_2 && after.HEAD_SUM_2 === before.HEAD_SUM_2,
          `reload: LEVEL_2 ${after.LEVEL_2} and HEAD_SUM_2 ${after.HEAD_SUM_2} kept (before ${before.LEVEL_2}, ${before.HEAD_SUM_2})`);
    await page.close();

    // 3. A phone: upright it asks to turn, sideways it plays.
    const log3 = [];
    const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
    page = await open(browser, base, '', phone, errors, log3);
    await sleep(1000);
    await shot(page, 'phone-portrait-390x844.png');
    const prompt = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    check(prompt !== 'none', 'phone: held upright, the page asks to turn the phone');
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    await sleep(1500);
    // Device scale 3 would be 2532x1170 pixels; the backing keeps to the budget (1920x1080's
    // worth) and stays sharper than one pixel per CSS pixel.
    const backing = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    check(backing[0] * backing[1] <= 1280 * 720 * 2.25 * 1.02 && backing[0] > 844 && backing[1] > 390,
          `phone: the canvas draws ${backing[0]}x${backing[1]} pixels at device scale 3`);
    const gone = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    check(gone === 'none', 'phone: sideways, the prompt is gone');
    await page.touchscreen.tap(257, 195);  // a card: in 844x390 the menu's 1280x720 layout scales by 0.54
    await sleep(300);
    await page.touchscreen.tap(254, 354);  // Play
    check(await waitLog(log3, /SCENE: loaded GamePlay/, 30000), 'phone: sideways, a tap on Play starts the level');
    await sleep(6000);
    await shot(page, 'phone-landscape-844x390.png');
    await page.close();

    // 4. Two tabs: the first keeps the saves; the second reads them, says it cannot save, and
    // whatever it does never reaches IndexedDB. Nothing the first had is lost.
    const tabs = await browser.createBrowserContext();
    const stored = { LEVEL_2: 4, HEAD_SUM_2: 85, GIRL_TYPE: 2, MyName: 'Tab A' };
    await storeProgress(tabs, base, stored, errors);
    const logA = [], logB = [];
    const tabA = await open(tabs, base, '', desk, errors, logA);
    const photo = Array.from({ length: 4096 }, (_, i) => (i * 7) & 255);
    await tabA.evaluate(async (bytes) => {
      Module.FS.writeFile('/data/photo-check.png', new Uint8Array(bytes));
      const saved = window.kemoraSaved || 0;
      Module.kemoraFlush();
      while ((window.kemoraSaved || 0) === saved) await new Promise((r) => setTimeout(r, 50));
    }, photo);
    const tabB = await open(tabs, base, '', desk, errors, logB);
    const banner = await tabB.evaluate(() => ({
      shown: getComputedStyle(document.getElementById('readonly')).display !== 'none',
      text: document.getElementById('readonly').innerText }));
    check(banner.shown && /không được lưu/.test(banner.text) && /nothing you play in this tab is saved/.test(banner.text),
          `two tabs: the second says why it cannot save ("${banner.text.replace(/\s+/g, ' ').slice(0, 90)}…")`);
    await shot(tabB, 'second-tab-1280x720.png');
    // The second tab plays on and saves: a new name and progress, a photo removed.
    await tabB.evaluate(() => {
      Module.FS.writeFile('/data/prefs.json', JSON.stringify({ LEVEL_2: 0, HEAD_SUM_2: 1, MyName: 'Tab B' }));
      Module.FS.unlink('/data/photo-check.png');
      Module.kemoraFlush();
    });
    await sleep(1500);
    check(await tabB.evaluate(() => !window.kemoraSaved), 'two tabs: the second tab copied nothing to IndexedDB');
    await tabA.bringToFront();  // a tab behind another gets no frames
    await tabA.touchscreen.tap(640, 300);  // a tap in the first tab, which saves
    await tabA.evaluate(async () => {
      const saved = window.kemoraSaved || 0;
      Module.kemoraFlush();
      while ((window.kemoraSaved || 0) === saved) await new Promise((r) => setTimeout(r, 50));
    });
    await tabA.close();
    check(await tabB.waitForFunction(() => getComputedStyle(document.getElementById('readonly-reload')).display !== 'none',
                                     { timeout: 10000 }).then(() => true, () => false),
          'two tabs: once the first closes, the second offers a reload to take over the saves');
    await tabB.close();
    const fresh = await open(tabs, base, '', desk, errors, []);
    const kept = await fresh.evaluate(() => {
      const p = JSON.parse(new TextDecoder().decode(Module.FS.readFile('/data/prefs.json')));
      let photo = null;
      try { photo = Array.from(Module.FS.readFile('/data/photo-check.png')); } catch (e) { /* gone */ }
      return { p, photo };
    });
    check(kept.p.LEVEL_2 === 4 && kept.p.HEAD_SUM_2 === 85 && kept.p.MyName === 'Tab A',
          `two tabs: a fresh tab reads the first tab's level, hearts and name (${kept.p.LEVEL_2}, ${kept.p.HEAD_SUM_2}, ${kept.p.MyName})`);
    check(kept.photo && kept.photo.length === photo.length && kept.photo.every((v, i) => v === photo[i]),
          'two tabs: the first tab\'s photo file is kept byte for byte');
    await fresh.close();
    await tabs.close();

    // 5. A browser without WebGL 2 gets a clear page in both languages, not "Đang tải…".
    const noGl = await puppeteer.launch({ executablePath: process.env.KEMORA_CHROMIUM || '/usr/bin/chromium',
                                          headless: true, args: [...launchArgs, '--disable-3d-apis'] });
    try {
      page = await open(noGl, base, '', desk, errors, [], false);
      await page.waitForFunction('window.kemoraProblem !== undefined', { timeout: 30000 });
      const said = await page.evaluate(() => ({
        text: document.getElementById('problem').innerText,
        loading: getComputedStyle(document.getElementById('loading')).display }));
      check(/WebGL 2/.test(said.text) && /Trình duyệt này/.test(said.text) && /This browser offers no WebGL 2/.test(said.text) &&
            said.text.indexOf('Trình duyệt') < said.text.indexOf('This browser') && said.loading === 'none',
            `no WebGL 2: the page says so in Vietnamese, then English ("${said.text.replace(/\s+/g, ' ').slice(0, 80)}…")`);
      await shot(page, 'no-webgl2.png');
    } finally {
      await noGl.close();
    }

    // 6. Offline: a game loaded once starts again with no server at all (the offline cache), and
    // the game counts itself offline (its fetch failed and the page's own server is gone).
    const offline = await browser.createBrowserContext();
    const logOff = [];
    page = await open(offline, base, '', desk, errors, logOff);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      return keys.length > 0 && (await (await caches.open(keys[0])).keys()).length >= 6;
    }, { timeout: 30000, polling: 500 });
    server.close();
    server.closeAllConnections();
    const errorsBefore = errors.length;
    await page.reload();
    const started = await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 })
      .then(() => true, () => false);
    check(started, 'offline cache: with the server gone, a reload starts the game again');
    check(await waitLog(logOff, /NET: the browser reports no connection/, 15000),
          'offline cache: the game counts itself offline when the page\'s own server does not answer');
    await shot(page, 'offline-start-1280x720.png');
    // The browser reports each refused request to the gone server; those are this case's point.
    const refused = /ERR_CONNECTION_REFUSED|ERR_FAILED|Failed to load resource|Failed to fetch/;
    for (let i = errors.length - 1; i >= errorsBefore; i--) if (refused.test(errors[i])) errors.splice(i, 1);
    await page.close();
    await offline.close();
  } catch (e) {
    if (e === PICTURES_ONLY) console.log('note: KEMORA_WEB_PICTURES_ONLY=1, the other cases were not played');
    else check(false, 'the browser run: ' + (e && e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  check(errors.length === 0, 'console: no errors' + (errors.length ? ':\n  ' + errors.join('\n  ') : ''));
  console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
  process.exit(failures ? 1 : 0);
})();
