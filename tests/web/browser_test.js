// Kemora's browser test: Debian's chromium (through puppeteer-core, no browser download) plays
// the static build-web/ folder served on the loopback.
//
//   node tests/web/browser_test.js [build-web] [--shots DIR]
//   (KEMORA_REFERENCE names the desktop's web_reference_shots program; tests/web/run.sh sets it)
//   KEMORA_WEB_CASES=pictures,two-tabs plays only those cases; KEMORA_WEB_SCENES=level0,runner
//   only those pictures.
//
// Checks: the menu, level 0, level 33, the runner and the ending look like the desktop build's at
// the same game time (both replay fixed steps; the desktop's picture comes from
// web_reference_shots under Xvfb), and the characters have bodies there (their clothes' colours
// where they stand); a touch tap on a card and on Play starts level 0; the automated player
// reaches level 2 and a reload keeps the level and heart score; a phone at device scale 3 held
// upright is asked to turn, plays sideways by touch, and draws no more pixels than its budget;
// two tabs share the saves without losing any (the tab that cannot save says so on screen, above
// the game); a hidden page pauses game and sound; the game sees the browser go offline and starts
// again from the offline cache without a server; a browser without WebGL 2 gets a clear page; the
// page's fetch reaches a server (remote configuration); and nothing is written to the console as
// an error or as a WebGL warning.
//
// Every case and every wait has its own time limit: a case that runs out prints a FAIL line
// naming the step it was on and the run goes on with the next case; the whole run has a limit
// too. Times taken and the tap latencies are printed as "time:" and "measure:" lines.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const shotsAt = args.indexOf('--shots');
const SHOTS = shotsAt >= 0 ? args.splice(shotsAt, 2)[1] : null;
if (SHOTS) fs.mkdirSync(SHOTS, { recursive: true });
const ROOT = path.resolve(args[0] || path.join(__dirname, '../../build-web'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json' };
const CHROMIUM = process.env.KEMORA_CHROMIUM || '/usr/bin/chromium';

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}

// The step a case is on, named in its FAIL line when it runs out of time.
let currentStep = '';
function step(what) { currentStep = what; }

class Timeout extends Error {}
// `promise`, or a Timeout after `ms` saying what was awaited.
function within(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Timeout(`${what}: no answer within ${Math.round(ms / 1000)} s`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}
// true once `fn` (run in the page, possibly async) is true, false after `ms`; a page that crashed
// or closed is thrown as it is. Polled from here, a short question each time: one long-lived
// question would run into the browser protocol's own time limit.
async function waitIn(page, fn, ms, arg) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if (await page.evaluate(fn, arg)) return true;
    } catch (e) {
      if (!/context was destroyed|Cannot find context/i.test(e.message)) throw e;  // a navigation: ask again
    }
    if (Date.now() >= end) return false;
    await sleep(Math.min(500, Math.max(0, end - Date.now())));
  }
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

// Every console line of every page; errors, and any complaint of WebGL from the browser (a dropped
// draw is only a warning there), fail the run. The page's and the game's own lines name their
// area ("PAGE:", "[info] ..."): a warning of theirs that mentions WebGL is not the browser's.
async function open(browser, base, query, viewport, errors, log, wait = true) {
  const page = await browser.newPage();
  page.on('console', (m) => {
    const text = m.text();
    log.push(text);
    if (m.type() === 'error') errors.push(text);
    else if (m.type() === 'warn' && /WebGL|GL_INVALID|GL ERROR/i.test(text) &&
             !/^(PAGE|STORAGE): |^\[(info|warning)\]/.test(text)) errors.push('WebGL warning: ' + text);
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  await page.setViewport(viewport);
  await page.goto(base + '/' + query, { timeout: 90000 });
  if (wait && !await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000))
    throw new Timeout(`the page ${query || '/'} drew no first frame within 120 s`);
  return page;
}

// Asks the page to copy its data folder to IndexedDB and waits for the copy.
async function saveNow(page) {
  const saved = await page.evaluate(() => { const n = window.kemoraSaved || 0; Module.kemoraFlush(); return n; });
  if (!await waitIn(page, (n) => (window.kemoraSaved || 0) > n, 30000, saved))
    throw new Timeout('the copy of the data folder to IndexedDB did not finish within 30 s');
}

// --- the desktop's picture and the browser's, at the same game time ---------------------------
const STEP = 1 / 60;
const SCENES = [
  // name, the stored progress, the game's flags, the capture plan, and points on the characters'
  // clothes (x, y in 1280x720) with what they are; the seconds the browser may take.
  { name: 'menu', prefs: null, flags: [], plan: { step: STEP, frames: 120 }, bodies: [], budget: 180 },
  { name: 'level0', prefs: null, flags: ['--girl', '1', '--autoplay', 'best'], plan: { step: STEP, frames: 720 },
    bodies: [[207, 468, "his shirt"], [210, 522, "his trousers"], [768, 492, "her dress"]], budget: 300 },
  { name: 'level33', prefs: { LEVEL_1: 33, GIRL_TYPE: 1 }, flags: ['--girl', '1', '--autoplay', 'best'],
    plan: { step: STEP, frames: 720 },
    bodies: [[655, 470, 'the green shirt'], [800, 452, 'the grey sweater'], [424, 488, "the waitress's dress"],
             [528, 470, 'the pink top']], budget: 300 },
  { name: 'runner', prefs: { LEVEL_1: 33, GIRL_TYPE: 1 }, flags: ['--girl', '1', '--autoplay', 'best'],
    plan: { step: 0.05, frames: 120, from: 'runner' },
    bodies: [[404, 420, 'his shirt'], [303, 462, 'her dress']], budget: 420 },
  // The last level played through (fast reading) at a best score, caught as the earned title
  // pulses over the couple.
  { name: 'ending', prefs: { LEVEL_1: 33, GIRL_TYPE: 1, HEAD_SUM_1: 1300 },
    flags: ['--girl', '1', '--autoplay', 'best', '--reading', 'fast'],
    plan: { step: 0.05, frames: 480, from: 'ending' },
    bodies: [[70, 480, 'the grey sweater'], [1120, 500, "the father's cardigan"]], budget: 900 },
];
const SEED = '3';

// Runs a program in its own process group, killed whole (Xvfb too) when it outlives `ms` or
// when this run is stopped.
const children = new Set();
const killGroup = (child) => { try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* already gone */ } };
function run(cmd, argv, ms) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, argv, { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
    children.add(child);
    child.on('exit', () => children.delete(child));
    let stderr = '';
    child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
    const timer = setTimeout(() => {
      killGroup(child);
      reject(new Timeout(`${path.basename(argv.find((a) => a.includes('/')) || cmd)} did not finish within ${ms / 1000} s`));
    }, ms);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      if (code === 0) resolve();
      else reject(new Error(`exit ${code === null ? signal : code}: ${stderr.split('\n').filter(Boolean).slice(-5).join(' | ')}`));
    });
  });
}

async function desktopShot(scene, dir) {
  const data = path.join(dir, scene.name + '-data');
  fs.mkdirSync(data, { recursive: true });
  if (scene.prefs) fs.writeFileSync(path.join(data, 'prefs.json'), JSON.stringify(scene.prefs));
  const out = path.join(dir, scene.name + '-desktop.png');
  const argv = ['-a', '-s', '-screen 0 1280x720x24', process.env.KEMORA_REFERENCE, '--step', String(scene.plan.step),
                '--frames', String(scene.plan.frames), '--out', out, '--data-dir', data, '--seed', SEED, ...scene.flags];
  if (scene.plan.from) argv.push('--from', scene.plan.from);
  try {
    await run('xvfb-run', argv, scene.budget * 1000);
  } catch (e) {
    throw new Error(`the desktop's ${scene.name} picture failed: ${e.message}`);
  }
  return fs.readFileSync(out);
}

function queryOf(scene) {
  const q = new URLSearchParams();
  for (let i = 0; i < scene.flags.length; i += 2) q.set(scene.flags[i].slice(2), scene.flags[i + 1]);
  q.set('seed', SEED);
  q.set('shot-step', String(scene.plan.step));
  q.set('shot-frames', String(scene.plan.frames));
  if (scene.plan.from) q.set('shot-from', scene.plan.from);
  return '?' + q.toString();
}

// Stores progress the way a player's earlier visit would have: written into the data folder and
// copied to IndexedDB by the page, before the page that plays opens.
async function storeProgress(context, base, prefsJson, errors, files = {}) {
  const page = await open(context, base, '', { width: 1280, height: 720 }, errors, []);
  await page.evaluate((text, extra) => {
    Module.FS.writeFile('/data/prefs.json', text);
    for (const [name, bytes] of Object.entries(extra)) Module.FS.writeFile('/data/' + name, new Uint8Array(bytes));
  }, JSON.stringify(prefsJson), files);
  await saveNow(page);
  await page.close();
}

async function browserShot(context, base, scene, errors, log) {
  if (scene.prefs) await storeProgress(context, base, scene.prefs, errors);
  const page = await open(context, base, queryOf(scene), { width: 1280, height: 720 }, errors, log);
  page.on('error', (e) => log.push('page crashed: ' + e.message));
  const taken = await waitIn(page, () => Module.FS && Module.FS.analyzePath('/tmp/kemora-shot.png').exists,
                             scene.budget * 1000).catch((e) => { log.push('the wait stopped: ' + e.message); return false; });
  if (!taken)
    throw new Timeout(`the browser's ${scene.name} picture was not taken within ${scene.budget} s; ` +
                      `last lines: ${lastLines(log, /AUTOPLAY|APP|SCENE|MiniGame|ShowEnding|error|crash|wait stopped/i)}`);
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

// Every file of the page's data folder, name → bytes (as a plain array).
async function dataFiles(page) {
  return page.evaluate(() => {
    const out = {};
    const walk = (dir) => {
      for (const name of Module.FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const full = dir + '/' + name;
        if (Module.FS.isDir(Module.FS.stat(full).mode)) walk(full);
        else out[full.slice('/data/'.length)] = Array.from(Module.FS.readFile(full));
      }
    };
    walk('/data');
    return out;
  });
}
const sameBytes = (a, b) => !!a && !!b && a.length === b.length && a.every((v, i) => v === b[i]);

const waitLog = (log, pattern, ms) => new Promise((resolve) => {
  const start = Date.now();
  const tick = () => {
    if (log.some((l) => pattern.test(l))) resolve(true);
    else if (Date.now() - start > ms) resolve(false);
    else setTimeout(tick, 100);
  };
  tick();
});
const lastLines = (log, pattern) => log.filter((l) => pattern.test(l)).slice(-4).join(' | ');

// How long a tap takes to reach the game: from the touch's start to the game's reaction (the save
// a card's tap makes), and to the end of the frame that handled it. A measurement, printed.
async function tapLatency(page, x, y, what) {
  await page.evaluate(() => {
    const m = window.kemoraTap = { touched: 0, handled: 0 };
    window.addEventListener('touchstart', () => { if (!m.touched) m.touched = performance.now(); },
                            { capture: true, once: true });
    const flush = Module.kemoraFlush;
    Module.kemoraFlush = () => { if (m.touched && !m.handled) m.handled = performance.now(); flush(); };
  });
  await page.touchscreen.tap(x, y);
  const handled = await waitIn(page, 'window.kemoraTap.handled > 0', 20000);
  const r = await page.evaluate(() => {
    const m = window.kemoraTap;
    const frames = window.kemoraFrameTimes();
    const drawn = frames.find(([, end]) => end >= m.handled);
    const work = frames.slice(-60).map(([ms]) => ms).sort((a, b) => a - b);
    const ends = frames.slice(-61).map(([, end]) => end);
    const gaps = ends.slice(1).map((e, i) => e - ends[i]).sort((a, b) => a - b);
    return { handled: m.handled - m.touched, drawn: drawn ? drawn[1] - m.touched : null,
             work: work[work.length >> 1], gap: gaps[gaps.length >> 1],
             backing: [document.getElementById('canvas').width, document.getElementById('canvas').height] };
  });
  if (!handled) { console.log(`measure: ${what}: the tap was not handled within 20 s`); return; }
  console.log(`measure: ${what} (canvas ${r.backing[0]}x${r.backing[1]}): a tap reached the game in ` +
              `${r.handled.toFixed(0)} ms, its frame ended ${r.drawn === null ? '?' : r.drawn.toFixed(0)} ms after ` +
              `the touch; frames take ${r.work.toFixed(1)} ms of work, one every ${r.gap.toFixed(1)} ms (medians)`);
}

// --- the cases ------------------------------------------------------------------------------

// 0. The browser draws what the desktop draws, characters with their bodies.
async function casePictures(env) {
  const only = (process.env.KEMORA_WEB_SCENES || '').split(',').filter(Boolean);
  const blank = await env.browser.newPage();
  for (const scene of SCENES.filter((s) => !only.length || only.includes(s.name))) {
    const began = Date.now();
    step(`the desktop's ${scene.name} picture`);
    const desktop = await desktopShot(scene, env.work);
    step(`the browser's ${scene.name} picture`);
    const context = await env.browser.createBrowserContext();
    env.contexts.push(context);
    const web = await browserShot(context, env.base, scene, env.errors, []);
    await context.close();
    fs.writeFileSync(path.join(SHOTS || env.work, scene.name + '-browser.png'), web);
    if (SHOTS) fs.writeFileSync(path.join(SHOTS, scene.name + '-desktop.png'), desktop);
    const r = await compare(blank, web, desktop, scene.bodies);
    console.log(`time: the ${scene.name} pictures took ${((Date.now() - began) / 1000).toFixed(0)} s`);
    if (r.size) { check(false, `${scene.name}: the browser's picture is ${r.size}`); continue; }
    check(r.off <= r.blocks * 0.005,
          `${scene.name}: the browser's picture matches the desktop's (${r.off} of ${r.blocks} blocks differ)`);
    for (const b of r.bodies)
      check(b.ok, `${scene.name}: a body is drawn at ${b.what} (browser ${b.browser}, desktop ${b.desktop})`);
  }
  await blank.close();
}

// 1. The menu at 1280x720, tapped like a phone; hidden, the page pauses; offline, the game knows.
async function caseMenu(env) {
  const { browser, base, errors } = env;
  const log = [];
  const desk = { width: 1280, height: 720, hasTouch: true };
  step('the menu');
  const page = await open(browser, base, '', desk, errors, log);
  env.pages.push(page);
  await sleep(1500);
  await shot(page, 'menu-1280x720.png');
  // Play button (pink), a card's face (light), the background (pale pink), the title (dark pink).
  const [play, card, corner] = await pixels(page, [[470, 640], [170, 540], [1270, 300]]);
  check(play[0] > 190 && play[1] < 160 && play[2] < 190, `menu: the Play button is drawn pink (${play})`);
  check(card[0] > 235 && card[1] > 235 && card[2] > 225, `menu: a girl's card is drawn (${card})`);
  check(corner[0] > 220 && corner[0] - corner[2] > 5, `menu: the pink background fills the page (${corner})`);
  check(await waitLog(log, /remote|Firebase Ready/i, 15000) && remote.requests > 0,
        `fetch: the remote configuration was requested through the browser (${remote.requests} requests)`);

  // Hidden, the page pauses the game and its sound (the menu music plays before).
  step('the hidden page');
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
  check(await waitLog(log, /page hidden, game paused/, 10000), 'hidden: "page hidden, game paused" logged');
  await sleep(1500);
  const audio = await page.evaluate(() => window.kemoraAudio);
  check(audio.loud > 0 && audio.silentAfter > 0 && audio.loudAfter === 0,
        `hidden: the music played (${audio.loud} loud buffers) and is silent while hidden (${audio.silentAfter} silent, ${audio.loudAfter} loud)`);
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  check(await waitLog(log, /page visible, game resumed/, 10000), 'visible again: the game resumes');

  step('a tap on a card and Play');
  await tapLatency(page, 770, 400, 'desktop 1280x720 at device scale 1');  // Tuyết Nhi's card
  await sleep(400);
  await page.touchscreen.tap(470, 656);  // Play
  check(await waitLog(log, /SCENE: loaded GamePlay/, 60000), 'touch: a tap on a card and Play starts the level');
  await sleep(9000);
  await shot(page, 'level0-1280x720.png');
  const girl = (await prefs(page) || {}).GIRL_TYPE;
  check(girl === 3, `touch: the tapped card chose its girl (GIRL_TYPE ${girl})`);
  // Offline (the browser says so): the game sees it, and the offline runner can come.
  step('the browser offline');
  await page.setOfflineMode(true);
  check(await waitLog(log, /NET: the browser reports no connection/, 15000), 'offline: the game sees the connection gone');
  await sleep(3000);
  await shot(page, 'offline-1280x720.png');
  await page.setOfflineMode(false);
  check(await waitLog(log, /NET: the connection is back/, 15000), 'online again: the game sees the connection back');
  await page.close();
}

// 2. The automated player to level 2, then a reload keeps the progress.
async function caseAutoplay(env) {
  const log = [];
  step('the automated player to level 2');
  const page = await open(env.browser, env.base, '?girl=2&autoplay=best&until-level=2&seed=7&reading=fast',
                          { width: 1280, height: 720 }, env.errors, log);
  env.pages.push(page);
  const ended = await waitIn(page, 'window.kemoraRunStatus !== undefined', 600000);
  const status = await page.evaluate('window.kemoraRunStatus');
  check(ended && status === 0, `autoplay: the automated player reached level 2 (status ${status})` +
        (ended ? '' : `; last lines: ${lastLines(log, /AUTOPLAY|SCENE|STAGE/)}`));
  if (!ended) return;
  await saveNow(page);
  const before = await prefs(page) || {};
  check(before.LEVEL_2 >= 2, `autoplay: LEVEL_2 stored as ${before.LEVEL_2}`);
  step('the reload');
  await page.goto(env.base + '/', { timeout: 90000 });
  check(await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000), 'reload: the game starts again');
  const after = await prefs(page) || {};
  check(after.LEVEL_2 === before.LEVEL_2 && after.HEAD_SUM_2 === before.HEAD_SUM_2,
        `reload: LEVEL_2 ${after.LEVEL_2} and HEAD_SUM_2 ${after.HEAD_SUM_2} kept (before ${before.LEVEL_2}, ${before.HEAD_SUM_2})`);
  await page.close();
}

// 3. A phone: upright it asks to turn, sideways it plays.
async function casePhone(env) {
  const log = [];
  const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
  step('the phone held upright');
  const page = await open(env.browser, env.base, '', phone, env.errors, log);
  env.pages.push(page);
  await sleep(1000);
  await shot(page, 'phone-portrait-390x844.png');
  const prompt = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
  check(prompt !== 'none', 'phone: held upright, the page asks to turn the phone');
  step('the phone sideways');
  await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  await sleep(1500);
  // Device scale 3 would be 2532x1170 pixels; the backing keeps to the budget (1920x1080's
  // worth) and stays sharper than one pixel per CSS pixel.
  const backing = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  check(backing[0] * backing[1] <= 1280 * 720 * 2.25 * 1.02 && backing[0] > 844 && backing[1] > 390,
        `phone: the canvas draws ${backing[0]}x${backing[1]} pixels at device scale 3`);
  const gone = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
  check(gone === 'none', 'phone: sideways, the prompt is gone');
  // A card: in 844x390 the menu's 1280x720 layout scales by 0.54.
  await tapLatency(page, 257, 195, 'phone 844x390 at device scale 3');
  await sleep(300);
  await page.touchscreen.tap(254, 354);  // Play
  check(await waitLog(log, /SCENE: loaded GamePlay/, 60000), 'phone: sideways, a tap on Play starts the level');
  await sleep(6000);
  await shot(page, 'phone-landscape-844x390.png');
  await page.close();
}

// 4. Two tabs share one data folder: the tab opened first keeps the saves; the other reads them,
// says on screen (above the game, in both languages) that it cannot save, and whatever it does
// never reaches IndexedDB. In the first row the saving tab plays on while the other idles at the
// menu and is tapped (the tap that used to copy its stale folder over the other's saves); in the
// second the tab that cannot save plays. A fresh tab then reads, byte for byte, every file the
// saving tab stored.
const photoPng = async (page, colour) => page.evaluate(async (c) => {
  const canvas = document.createElement('canvas');
  canvas.width = 64; canvas.height = 48;
  const g = canvas.getContext('2d');
  g.fillStyle = c; g.fillRect(0, 0, 64, 48);
  g.fillStyle = '#fff'; g.fillRect(8, 8, 20, 12);
  const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
  return Array.from(new Uint8Array(await blob.arrayBuffer()));
}, colour);

async function caseTwoTabs(env) {
  const rows = [{ plays: 'the saving tab' }, { plays: 'the tab that cannot save' }];
  const desk = { width: 1280, height: 720, hasTouch: true };
  for (const row of rows) {
    const tabs = await env.browser.createBrowserContext();
    env.contexts.push(tabs);
    const label = `two tabs (${row.plays} plays)`;
    step(`${label}: the stored progress`);
    await storeProgress(tabs, env.base, { LEVEL_2: 3, HEAD_SUM_2: 34, GIRL_TYPE: 2, MY_NAME: 'Anh' }, env.errors);
    const logFirst = [], logSecond = [];
    step(`${label}: the first tab`);
    const first = await open(tabs, env.base, '', desk, env.errors, logFirst);
    step(`${label}: the second tab`);
    const second = await open(tabs, env.base, '', desk, env.errors, logSecond);
    await sleep(500);
    const banner = await second.evaluate(() => {
      const box = document.getElementById('readonly').getBoundingClientRect();
      const game = document.getElementById('canvas').getBoundingClientRect();
      return { shown: getComputedStyle(document.getElementById('readonly')).display !== 'none',
               text: document.getElementById('readonly').innerText, bannerBottom: box.bottom, gameTop: game.top,
               gameHeight: game.height };
    });
    check(banner.shown && /không được lưu/.test(banner.text) && /nothing you play in this tab is saved/.test(banner.text),
          `${label}: the second tab says why it cannot save ("${banner.text.replace(/\s+/g, ' ').slice(0, 90)}…")`);
    check(banner.bannerBottom <= banner.gameTop + 0.5 && banner.gameHeight > 500,
          `${label}: the notice sits above the game, covering none of it (notice ends at ${banner.bannerBottom.toFixed(0)}, ` +
          `the game starts at ${banner.gameTop.toFixed(0)} and is ${banner.gameHeight.toFixed(0)} high)`);
    check(await first.evaluate(() => getComputedStyle(document.getElementById('readonly')).display === 'none'),
          `${label}: the first tab shows no notice`);
    if (row === rows[0]) await shot(second, 'second-tab-1280x720.png');

    // The playing tab: progress, a new name for the player and the girl, a photo.
    step(`${label}: the playing tab saves`);
    const saver = row === rows[0] ? first : second;
    const idle = row === rows[0] ? second : first;
    const photo = await photoPng(saver, row === rows[0] ? '#c04070' : '#3070c0');
    await saver.evaluate((p, bytes) => {
      Module.FS.writeFile('/data/prefs.json', JSON.stringify(p));
      Module.FS.writeFile('/data/myAvatar.png', new Uint8Array(bytes));
      window.kemoraFlushedBefore = window.kemoraSaved || 0;
      Module.kemoraFlush();
    }, { LEVEL_2: 4, HEAD_SUM_2: 85, GIRL_TYPE: 2, MY_NAME: 'Tab B', G2_NAME: 'Diễm My ơi' }, photo);
    if (saver === first) {
      check(await waitIn(first, () => (window.kemoraSaved || 0) > window.kemoraFlushedBefore, 30000),
            `${label}: the saving tab's copy reached IndexedDB`);
    } else {
      await sleep(1500);
      check(await second.evaluate(() => !window.kemoraSaved), `${label}: the tab that cannot save copied nothing to IndexedDB`);
    }
    // A tap in the idle tab (it brings that tab's own folder up to date and saves it).
    step(`${label}: a tap in the idle tab`);
    await idle.bringToFront();  // a tab behind another gets no frames
    const girlBefore = (await prefs(idle) || {}).GIRL_TYPE;
    await idle.touchscreen.tap(770, 400);  // Tuyết Nhi's card: the game stores GIRL_TYPE 3
    const tapped = await waitIn(idle, () => {
      try { return JSON.parse(new TextDecoder().decode(Module.FS.readFile('/data/prefs.json'))).GIRL_TYPE === 3; }
      catch (e) { return false; }
    }, 20000);
    check(tapped, `${label}: the tap in the idle tab chose a card there (GIRL_TYPE ${girlBefore} → 3 in its own folder)`);
    if (idle === first) await saveNow(first);
    else {
      await second.evaluate(() => Module.kemoraFlush());
      await sleep(1500);
      check(await second.evaluate(() => !window.kemoraSaved), `${label}: the idle tab that cannot save copied nothing to IndexedDB`);
    }
    const stored = await dataFiles(first);  // what the saving tab has: the saves as they stand

    step(`${label}: the tabs close`);
    await first.close({ runBeforeUnload: false });
    check(await waitIn(second, () => getComputedStyle(document.getElementById('readonly-reload')).display !== 'none', 15000),
          `${label}: once the first tab closes, the second offers a reload to take over the saves`);
    await second.close();
    step(`${label}: a fresh tab`);
    const fresh = await open(tabs, env.base, '', desk, env.errors, []);
    const kept = await dataFiles(fresh);
    const names = Object.keys(stored).sort();
    // The analytics queue (*.jsonl) is a log the fresh tab appends its own start to: what was
    // stored must come first, unchanged.
    const differ = names.filter((n) => !(n.endsWith('.jsonl') ? sameBytes(stored[n], (kept[n] || []).slice(0, stored[n].length))
                                                              : sameBytes(stored[n], kept[n])));
    const extra = Object.keys(kept).filter((n) => !(n in stored));
    check(names.includes('prefs.json') && (row === rows[1] || names.includes('myAvatar.png')) && !differ.length && !extra.length,
          `${label}: a fresh tab reads every file the saving tab stored, byte for byte (${names.map((n) => `${n} ${stored[n].length} B`).join(', ')})` +
          (differ.length ? `; differ: ${differ.join(', ')}` : '') + (extra.length ? `; unknown: ${extra.join(', ')}` : ''));
    const p = JSON.parse(Buffer.from(kept['prefs.json'] || []).toString() || '{}');
    const want = row === rows[0] ? { level: 4, hearts: 85, name: 'Tab B', photo } : { level: 3, hearts: 34, name: 'Anh', photo: null };
    check(p.LEVEL_2 === want.level && p.HEAD_SUM_2 === want.hearts && p.MY_NAME === want.name &&
          (want.photo ? sameBytes(kept['myAvatar.png'], want.photo) : !('myAvatar.png' in kept)),
          `${label}: the saves hold level ${p.LEVEL_2}, ${p.HEAD_SUM_2} hearts, the name ${p.MY_NAME}` +
          (row === rows[0] ? `, the girl's name ${p.G2_NAME} and the photo` : ' and no photo'));
    await fresh.close();
    await tabs.close();
  }
}

// 5. A browser without WebGL 2 gets a clear page in both languages, not "Đang tải…".
async function caseNoWebGL(env) {
  step('chromium without 3D');
  const noGl = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, protocolTimeout: 120000,
                                        args: [...env.launchArgs, '--disable-3d-apis'] });
  try {
    const log = [];
    const page = await open(noGl, env.base, '', { width: 1280, height: 720 }, env.errors, log, false);
    const shown = await waitIn(page, 'window.kemoraProblem !== undefined', 60000);
    const said = await page.evaluate(() => ({
      text: document.getElementById('problem').innerText,
      loading: getComputedStyle(document.getElementById('loading')).display }));
    check(shown && /WebGL 2/.test(said.text) && /Trình duyệt này/.test(said.text) && /This browser offers no WebGL 2/.test(said.text) &&
          said.text.indexOf('Trình duyệt') < said.text.indexOf('This browser') && said.loading === 'none',
          `no WebGL 2: the page says so in Vietnamese, then English ("${said.text.replace(/\s+/g, ' ').slice(0, 80)}…")`);
    check(log.some((l) => /PAGE: no WebGL 2 in this browser; the game is not started/.test(l)),
          'no WebGL 2: the console says the game was not started');
    await shot(page, 'no-webgl2.png');
  } finally {
    await noGl.close();
  }
}

// 6. Offline: a game loaded once starts again with no server at all (the offline cache), and the
// game counts itself offline (its fetch failed and the page's own server is gone). Its own server,
// so the others' stays up.
async function caseOfflineCache(env) {
  const own = await serve();
  const base = `http://127.0.0.1:${own.address().port}`;
  const offline = await env.browser.createBrowserContext();
  env.contexts.push(offline);
  const logOff = [];
  const errors = [];
  try {
    step('the first visit');
    const page = await open(offline, base, '', { width: 1280, height: 720, hasTouch: true }, errors, logOff);
    const cached = await waitIn(page, async () => {
      if (!navigator.serviceWorker.controller && !(await navigator.serviceWorker.getRegistration())) return false;
      const keys = await caches.keys();
      return keys.length > 0 && (await (await caches.open(keys[0])).keys()).length >= 6;
    }, 60000);
    check(cached, 'offline cache: the first visit fills the cache');
    if (!cached) return;
    own.close();
    own.closeAllConnections();
    step('the reload without a server');
    await page.reload({ timeout: 90000 });
    const started = await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000);
    check(started, 'offline cache: with the server gone, a reload starts the game again');
    if (!started) return;
    // Into a level, where the game watches the connection (the offline runner may come).
    step('a level without a server');
    await page.touchscreen.tap(770, 400);
    await sleep(400);
    await page.touchscreen.tap(470, 656);
    check(await waitLog(logOff, /SCENE: loaded GamePlay/, 60000), 'offline cache: a tap on a card and Play starts a level offline');
    check(await waitLog(logOff, /NET: the browser reports no connection/, 30000),
          'offline cache: the game counts itself offline when the page\'s own server does not answer' +
          ` (${lastLines(logOff, /NET|remote|Remote|PAGE|fetch/i) || 'no network lines'})`);
    await shot(page, 'offline-start-1280x720.png');
    await page.close();
  } finally {
    // The browser reports each refused request to the gone server; those are this case's point.
    const refused = /ERR_CONNECTION_REFUSED|ERR_FAILED|Failed to load resource|Failed to fetch/;
    env.errors.push(...errors.filter((e) => !refused.test(e)));
    own.close();
  }
}

// 7. Reading aloud: V turns it on and says so, and the keys' focus says the widget through the
// browser's speech (the page's calls are recorded, then spoken).
async function caseSpeech(env) {
  const log = [];
  step('the page with its speech calls recorded');
  const page = await env.browser.newPage();
  env.pages.push(page);
  await page.evaluateOnNewDocument(() => {
    window.kemoraSpoken = [];
    const synth = window.speechSynthesis;
    if (!synth) return;
    const speak = synth.speak.bind(synth);
    synth.speak = (u) => { window.kemoraSpoken.push({ text: u.text, lang: u.lang, volume: u.volume }); speak(u); };
  });
  page.on('console', (m) => { log.push(m.text()); if (m.type() === 'error') env.errors.push(m.text()); });
  page.on('pageerror', (e) => env.errors.push('page error: ' + e.message));
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(env.base + '/', { timeout: 90000 });
  if (!await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000))
    throw new Timeout('the page drew no first frame within 120 s');
  await sleep(1000);
  step('V, then Tab');
  await page.touchscreen.tap(770, 400);  // a card
  await sleep(300);
  await page.keyboard.press('KeyV');
  await sleep(300);
  await page.keyboard.press('Tab');
  await sleep(300);
  const spoken = await page.evaluate('window.kemoraSpoken');
  // The page's language is the browser's on a fresh start: either of the game's two.
  const said = { 'Đọc to: bật': 'vi-VN', 'Reading aloud: on': 'en-US' };
  const lang = spoken.length > 0 ? said[spoken[0].text] : undefined;
  check(lang !== undefined && spoken[0].lang === lang,
        `speech: V turns reading aloud on and says so in the game's language (${JSON.stringify(spoken[0])})`);
  check(spoken.length > 1 && spoken[1].text.length > 0 && spoken[1].lang === lang,
        `speech: the focused button is said (${JSON.stringify(spoken[1])})`);
  await page.keyboard.press('KeyV');  // off again, so the profile's store is left as found
  await sleep(500);
  await page.close();

  // A level with reading aloud on: a typed line with its speaker's name first, the question as
  // it opens and each answer the keys focus, all in the page's language, as the screen shows them.
  step('the story read aloud');
  const story = await speakingPage(env, '?level=0&at=29&girl=1', []);
  await voiceOn(story);
  const loc = { 'vi-VN': readTable('vi'), 'en-US': readTable('en') };
  const table = loc[lang] || loc['en-US'];
  const question = table.L00_Q;
  check(await waitIn(story, (q) => window.kemoraSpoken.some((u) => u.text === q), 240000, question),
        `speech: the question is said as it opens ("${question}"; said: ${JSON.stringify(await spokenSoFar(story))})`);
  const lines = await spokenSoFar(story);
  // Girl 1's lines before the question: his at 32.7 s, hers at 35.4 s.
  const typed = lines.filter((u) => [table.L00_P02, table.L00_P03].some((t) => u.text.endsWith(': ' + t) &&
                                                                           u.text.length > t.length + 2));
  check(typed.length > 0 && typed.every((u) => u.lang === lang),
        `speech: each typed line is said with its speaker's name first (${JSON.stringify(typed)})`);
  const answers = [table.L00_A1, table.L00_A2, table.L00_A3];
  const focused = new Set();
  await sleep(3000);  // the card settles, as a player takes it in before moving
  const from = (await spokenSoFar(story)).length;
  for (let i = 0; i < 24 && focused.size < answers.length; i++) {
    await story.keyboard.press('Tab');
    await sleep(400);
    for (const u of (await spokenSoFar(story)).slice(from)) if (answers.includes(u.text)) focused.add(u.text);
  }
  check(focused.size === answers.length,
        `speech: each answer the keys focus is said (${JSON.stringify([...focused])} of ${JSON.stringify(answers)}; ` +
        `said while tabbing: ${JSON.stringify((await spokenSoFar(story)).slice(from).map((u) => u.text))})`);
  if (focused.size !== answers.length) await shot(story, 'speech-answers-1280x720.png');
  await story.keyboard.press('KeyV');  // off again, as the store was found
  await sleep(500);
  await story.close();
}

// The level texts of one language, as the game reads them.
function readTable(code) {
  return JSON.parse(fs.readFileSync(path.join(__dirname, '../../content/loc', code + '.json'), 'utf8'));
}
const spokenSoFar = (page) => page.evaluate('window.kemoraSpoken');

// A page whose speech calls are recorded (then spoken as usual), at the menu or where `query`
// starts; its console errors go to `errors` (the case decides which it expects).
async function speakingPage(env, query, log, errors = env.errors) {
  const page = await env.browser.newPage();
  env.pages.push(page);
  await page.evaluateOnNewDocument(() => {
    window.kemoraSpoken = [];
    const synth = window.speechSynthesis;
    if (!synth) return;
    const speak = synth.speak.bind(synth);
    synth.speak = (u) => { window.kemoraSpoken.push({ text: u.text, lang: u.lang, volume: u.volume }); speak(u); };
  });
  page.on('console', (m) => { log.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => env.errors.push('page error: ' + e.message));
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(env.base + '/' + query, { timeout: 90000 });
  if (!await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000))
    throw new Timeout(`the page ${query || '/'} drew no first frame within 120 s`);
  await sleep(1000);
  return page;
}

// Turns reading aloud on with V, whatever an earlier case left stored (V toggles it).
async function voiceOn(page) {
  const off = ['Reading aloud: off', 'Đọc to: tắt'];
  for (let i = 0; i < 2; i++) {
    const before = (await spokenSoFar(page)).length;
    await page.keyboard.press('KeyV');
    await waitIn(page, (n) => window.kemoraSpoken.length > n, 10000, before);
    const last = (await spokenSoFar(page)).pop();
    if (!last || !off.includes(last.text)) return;
  }
}

// Moves the keys' focus (Tab after Tab) until the widget said is `label`; false when no widget
// of the screen is.
async function focusOn(page, label, tabs = 30) {
  for (let i = 0; i < tabs; i++) {
    await page.keyboard.press('Tab');
    await sleep(250);
    const last = (await spokenSoFar(page)).pop();
    if (last && last.text === label) return true;
  }
  return false;
}

// 8. Photos the browser decodes: a WebP and an AVIF picked on the Photos page (made here with
// Debian's cwebp and heif-enc) are decoded by the browser, handed on as a PNG and stored in the
// slot with their own colour; a HEIC, which this browser cannot decode, is refused with a line
// on screen in the page's language and the slot keeps its photo.
async function casePhotoPicks(env) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-web-photos-'));
  const log = [], errors = [];
  step('the photos page');
  const page = await speakingPage(env, '', log, errors);
  try {
    await voiceOn(page);  // the widgets say their names: the keys find the button by its words
    const first = (await spokenSoFar(page))[0];
    const vi = first && first.lang === 'vi-VN';
    const slotFiles = () => page.evaluate(() => Module.FS.readdir('/data').filter((n) => /Avatar\.png$/.test(n))
      .map((n) => ({ n, t: Module.FS.stat('/data/' + n).mtime.getTime() })));
    const colourOf = (name) => page.evaluate(async (n) => {
      const bytes = Module.FS.readFile('/data/' + n);
      const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = document.createElement('canvas');
      c.width = bmp.width; c.height = bmp.height;
      const g = c.getContext('2d');
      g.drawImage(bmp, 0, 0);
      const px = g.getImageData(Math.floor(bmp.width * 0.75), Math.floor(bmp.height * 0.75), 1, 1).data;
      return { w: bmp.width, h: bmp.height, rgb: [px[0], px[1], px[2]] };
    }, name);
    const rows = [
      { name: 'WebP', colour: [42, 157, 143], file: 'pick.webp', make: (png, out) => ['cwebp', ['-quiet', '-q', '90', png, '-o', out]] },
      { name: 'AVIF', colour: [231, 111, 81], file: 'pick.avif', make: (png, out) => ['heif-enc', ['-A', '-q', '90', png, '-o', out]] },
      { name: 'HEIC', colour: [106, 76, 147], file: 'pick.heic', make: (png, out) => ['heif-enc', ['-q', '90', png, '-o', out]] },
    ];
    for (const row of rows) {
      step(`the ${row.name} pick`);
      const hex = '#' + row.colour.map((v) => v.toString(16).padStart(2, '0')).join('');
      const png = path.join(tmp, row.name + '.png');
      fs.writeFileSync(png, Buffer.from(await page.evaluate(async (c) => {
        const canvas = document.createElement('canvas');
        canvas.width = 640; canvas.height = 480;
        const g = canvas.getContext('2d');
        g.fillStyle = c; g.fillRect(0, 0, 640, 480);
        g.fillStyle = '#fff'; g.fillRect(60, 60, 200, 120);
        const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
        return Array.from(new Uint8Array(await blob.arrayBuffer()));
      }, hex)));
      const out = path.join(tmp, row.file);
      const [cmd, argv] = row.make(png, out);
      const made = require('child_process').spawnSync(cmd, argv, { stdio: 'ignore' });
      if (made.status !== 0) { check(false, `photos: ${cmd} made no ${row.name} (tools/deps.sh installs it)`); continue; }
      // The settings, their Photos page, a "Change photo" there (the page stays open after a pick).
      const change = vi ? 'Đổi ảnh' : 'Change photo';
      let button = row !== rows[0] && await focusOn(page, change, 12);
      if (!button) {
        const gear = await focusOn(page, '⚙');
        await page.keyboard.press('Enter');
        await sleep(500);
        const tab = gear && await focusOn(page, vi ? 'Ảnh' : 'Photos');
        await page.keyboard.press('Enter');
        await sleep(500);
        button = tab && await focusOn(page, change);
      }
      if (!check(button, `photos: the keys reach "Change photo" on the Photos page (said: ${JSON.stringify((await spokenSoFar(page)).slice(-4))})`))
        continue;
      const before = await slotFiles();
      log.length = 0;
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 30000 }), page.keyboard.press('Enter')]);
      await chooser.accept([out]);
      const decodedLine = new RegExp(`PAGE: the browser decoded the ${row.name === 'HEIC' ? 'HEIF' : row.name} photo \\(640x480`);
      const refusedLine = vi ? /PHOTO: the player is told: Không mở được ảnh HEIC\/HEIF ở đây/ : /PHOTO: the player is told: HEIC\/HEIF photos cannot be opened here/;
      const outcome = await waitLog(log, row.name === 'HEIC' ? new RegExp(decodedLine.source + '|' + refusedLine.source) : decodedLine, 60000);
      if (row.name === 'HEIC' && !log.some((l) => decodedLine.test(l))) {
        check(outcome, `photos: the HEIC this browser cannot decode is refused with a line in the page's language (${lastLines(log, /PAGE|PHOTO|decode/)})`);
        await sleep(400);
        await shot(page, 'photo-heic-refused-1280x720.png');
        const after = await slotFiles();
        check(JSON.stringify(after) === JSON.stringify(before), 'photos: after the refused HEIC every slot keeps its photo');
        continue;
      }
      check(outcome, `photos: the browser decoded the ${row.name} pick (${lastLines(log, /PAGE|PHOTO|decode/)})`);
      let stored = null;
      await waitIn(page, (b) => Module.FS.readdir('/data').some((n) => /Avatar\.png$/.test(n) &&
        !b.some((x) => x.n === n && x.t === Module.FS.stat('/data/' + n).mtime.getTime())), 30000, before);
      for (const f of await slotFiles())
        if (!before.some((x) => x.n === f.n && x.t === f.t)) stored = { file: f.n, ...(await colourOf(f.n)) };
      const near = stored && stored.rgb.every((v, i) => Math.abs(v - row.colour[i]) <= 12);
      check(stored && stored.w === 640 && stored.h === 480 && near,
            `photos: the ${row.name} pick is stored in its slot with its own pixels (${JSON.stringify(stored)}, colour ${hex})`);
      await sleep(300);
      await shot(page, `photo-${row.name.toLowerCase()}-1280x720.png`);
    }
    await page.keyboard.press('KeyV');
    await sleep(300);
  } finally {
    // The HEIC row's refusal is logged as an error by design; nothing else may be.
    const expected = /Image decode failed: HEIF|as a photo; the slot keeps its photo/;
    env.errors.push(...errors.filter((e) => !expected.test(e)));
    await page.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// 9. Live reload from a served folder: tools/devserver serves a copy of the content; in a level
// started with ?dev&content=..., an edited line reaches the game on F5 (the level is rebuilt at
// the same timeline time and the new line is what is typed and read aloud), and a broken edit is
// refused with the checker's words while the last good content plays on.
async function caseLiveReload(env) {
  const devserver = path.join(process.env.KEMORA_DESKTOP || path.join(__dirname, '../../build'), 'tools/devserver');
  if (!check(fs.existsSync(devserver), `live reload: the desktop build has ${devserver}`)) return;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-web-reload-'));
  const content = path.join(tmp, 'content');
  fs.cpSync(path.join(__dirname, '../../content'), content, { recursive: true });
  const port = await new Promise((resolve) => {
    const probe = http.createServer().listen(0, '127.0.0.1', () => { const p = probe.address().port; probe.close(() => resolve(p)); });
  });
  const server = spawn(devserver, [String(port), '--content', content, '--log', path.join(tmp, 'reports.log')],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  const serverLines = [];
  server.stdout.on('data', (d) => serverLines.push(String(d)));
  server.stderr.on('data', (d) => serverLines.push(String(d)));
  const log = [];
  try {
    step('the dev server');
    const up = await waitLog(serverLines, /devserver listening/, 20000);
    if (!check(up, `live reload: the dev server started (${serverLines.join(' ').trim().slice(0, 200)})`)) return;
    step('the level with live reload');
    // Girl 1's line at 11.4 s is edited while the level plays from 5 s.
    const page = await speakingPage(env, `?dev&content=http://127.0.0.1:${port}&level=0&at=5&girl=1`, log);
    await voiceOn(page);
    check(await waitLog(log, /RELOAD: F5 reloads \/content/, 30000), `live reload: the level offers it (${lastLines(log, /RELOAD/)})`);
    const marker = { en: 'Edited live: the umbrella is yours tonight.', vi: 'Sửa trực tiếp: tối nay chiếc ô là của em.' };
    for (const code of ['en', 'vi']) {
      const file = path.join(content, 'loc', code + '.json');
      const table = JSON.parse(fs.readFileSync(file, 'utf8'));
      table.L00_S04 = marker[code];
      fs.writeFileSync(file, JSON.stringify(table, null, 1));
    }
    step('F5 after a good edit');
    await page.keyboard.press('F5');
    check(await waitLog(log, /PAGE: live reload: \d+ content files copied/, 60000),
          `live reload: F5 copies the served folder into the game (${lastLines(log, /PAGE: live reload|RELOAD/)})`);
    check(await waitLog(log, /RELOAD: level 0 rebuilt at/, 60000),
          `live reload: the level is rebuilt at its timeline time (${lastLines(log, /RELOAD/)})`);
    check(await page.evaluate(() => location.search.includes('dev')), 'live reload: F5 did not reload the page');
    check(await waitIn(page, (m) => window.kemoraSpoken.some((u) => u.text.endsWith(m.en) || u.text.endsWith(m.vi)), 120000, marker),
          `live reload: the edited line is the one the level types and reads (said: ${JSON.stringify((await spokenSoFar(page)).slice(-3))})`);
    await shot(page, 'live-reload-edited-1280x720.png');
    step('F5 after a broken edit');
    fs.writeFileSync(path.join(content, 'levels', 'level_00.json'), '{ "index": 0, "place": ');
    log.length = 0;
    await page.keyboard.press('F5');
    check(await waitLog(log, /RELOAD: refused, the last good content plays on: (levels\/)?level_00\.json: is not valid JSON/, 60000),
          `live reload: a broken level file is refused with the checker's words (${lastLines(log, /RELOAD|PAGE: live/)})`);
    await sleep(500);
    await shot(page, 'live-reload-refused-1280x720.png');
    await page.keyboard.press('KeyV');
    await page.close();
  } finally {
    server.kill();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// name, what it plays, and the seconds it may take.
const CASES = [
  ['pictures', casePictures, SCENES.reduce((s, c) => s + 2 * c.budget, 0)],
  ['menu', caseMenu, 240],
  ['autoplay', caseAutoplay, 720],
  ['phone', casePhone, 240],
  ['two-tabs', caseTwoTabs, 480],
  ['no-webgl', caseNoWebGL, 180],
  ['offline-cache', caseOfflineCache, 360],
  ['speech', caseSpeech, 600],
  ['photo-picks', casePhotoPicks, 420],
  ['live-reload', caseLiveReload, 420],
];

// A promise left behind by a case that ran out of time fails the run instead of ending it.
process.on('unhandledRejection', (e) => check(false, `a wait left behind failed: ${(e && e.message) || e}`));

(async () => {
  const began = Date.now();
  const only = (process.env.KEMORA_WEB_CASES || '').split(',').filter(Boolean);
  const cases = CASES.filter(([name]) => !only.length || only.includes(name));
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const launchArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                      '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  // The run's own signal handlers close the browser (below).
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, protocolTimeout: 120000,
                                           handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
                                           args: launchArgs });
  // The whole run's limit: past every case's own, the browser is killed and the run fails.
  const total = cases.reduce((s, [, , budget]) => s + budget, 120) * 1000;
  const stop = (why) => {
    console.log(`FAIL the browser run ${why} (last step: ${currentStep})`);
    for (const child of children) killGroup(child);
    try { browser.process().kill('SIGKILL'); } catch (e) { /* gone */ }
    process.exit(1);
  };
  const watchdog = setTimeout(() => stop(`did not finish within ${total / 1000} s`), total);
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => stop(`was stopped (${signal})`));
  const errors = [];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-web-'));
  try {
    for (const [name, play, budget] of cases) {
      const env = { browser, base, errors, work, launchArgs, pages: [], contexts: [] };
      const start = Date.now();
      step(name);
      try {
        await within(play(env), budget * 1000, `the ${name} case`);
      } catch (e) {
        check(false, `${name}: ${e instanceof Timeout ? e.message : (e && e.stack) || e} (step: ${currentStep})`);
      }
      // Whatever a case left open (after a failure) goes before the next starts.
      for (const p of env.pages) await p.close().catch(() => {});
      for (const c of env.contexts) await c.close().catch(() => {});
      console.log(`time: the ${name} case took ${((Date.now() - start) / 1000).toFixed(0)} s`);
    }
  } finally {
    await browser.close().catch(() => {});
    server.close();
    clearTimeout(watchdog);
  }
  check(errors.length === 0, 'console: no errors' + (errors.length ? ':\n  ' + errors.join('\n  ') : ''));
  console.log(`time: the browser run took ${((Date.now() - began) / 1000).toFixed(0)} s`);
  console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
  process.exit(failures ? 1 : 0);
})();
