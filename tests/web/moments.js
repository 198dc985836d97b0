// Story moments in the browser beside the desktop build, for looking at: each moment is started
// where it happens (?level=N&at=T&girl=G) and caught by the same replayable capture plan the
// browser test uses (fixed steps, a PNG of the frame so many steps in), at 1280x720 and on a phone
// held sideways (844x390 at device scale 3); the desktop's picture of the same plan comes from
// web_reference_shots under Xvfb. Then the frame time of level 33, played in
// real time, is printed (the game's own work per frame and the interval between frames).
//
//   bash tools/web.sh && KEMORA_REFERENCE=build/tests/web_reference_shots \
//     NODE_PATH=tests/web/node_modules node tests/web/moments.js [build-web] OUT_DIR
//
// A picture the page does not take within its time prints a "missing:" line and the run goes on;
// the run fails (status 1) when any is missing or the page logged an error.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(process.argv[2] || path.join(__dirname, '../../build-web'));
const OUT = path.resolve(process.argv[3] || path.join(os.tmpdir(), 'kemora-moments'));
const REFERENCE = process.env.KEMORA_REFERENCE || path.join(__dirname, '../../build/tests/web_reference_shots');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json' };
const GIRLS = (process.env.KEMORA_MOMENT_GIRLS || '1,2').split(',');
const ONLY = (process.env.KEMORA_MOMENTS || '').split(',').filter(Boolean);

// name, the game's flags, the capture plan (seconds a step, steps, counted from).
const MOMENTS = [
  // The opening's wide view: she waits alone at the bus stop, her shadow on the wet pavement.
  { name: 'l00-wide', flags: ['--level', '0', '--at', '1'], plan: { step: 1 / 60, frames: 60 } },
  { name: 'l00-umbrella', flags: ['--level', '0', '--at', '11'], plan: { step: 1 / 60, frames: 60 } },
  { name: 'l03-bench', flags: ['--level', '3', '--at', '38'], plan: { step: 1 / 60, frames: 60 } },
  { name: 'l12-argument', flags: ['--level', '12', '--at', '8'], plan: { step: 1 / 60, frames: 60 } },
  { name: 'l33-kneel', flags: ['--level', '33', '--at', '100'], plan: { step: 1 / 60, frames: 90 } },
  // The best ending (a best score stored, the best answer at the proposal): the wedding.
  { name: 'ending-best', flags: ['--level', '33', '--at', '178', '--hearts', '1300', '--autoplay', 'best'],
    plan: { step: 1 / 60, frames: 90 } },
];
const VIEWS = [
  { name: '1280x720', viewport: { width: 1280, height: 720 }, desktop: '1280x720' },
  { name: 'phone844x390', viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    desktop: '844x390', flags: ['--platform', 'android'] },
];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

function serve() {
  const server = http.createServer((req, res) => {
    const p = new URL(req.url, 'http://x').pathname;
    const file = path.join(ROOT, p === '/' ? 'index.html' : path.normalize(p));
    if (!file.startsWith(ROOT) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

function run(cmd, argv, ms) {
  return new Promise((resolve) => {
    const child = spawn(cmd, argv, { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err = (err + d).slice(-2000); });
    const timer = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* gone */ } }, ms);
    child.on('exit', (code) => { clearTimeout(timer); resolve(code === 0 ? '' : `exit ${code}: ${err.trim().split('\n').pop()}`); });
  });
}

function query(flags, plan, girl) {
  const q = new URLSearchParams();
  for (let i = 0; i < flags.length; i += 2) q.set(flags[i].slice(2), flags[i + 1]);
  q.set('girl', girl);
  q.set('seed', '3');
  if (plan) {
    q.set('shot-step', String(plan.step));
    q.set('shot-frames', String(plan.frames));
    if (plan.from) q.set('shot-from', plan.from);
  }
  return '?' + q.toString();
}

async function openPage(browser, base, q, viewport, errors, log) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  await page.setViewport(viewport);
  await page.goto(base + '/' + q, { timeout: 90000 });
  return { context, page };
}

async function until(page, fn, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try { if (await page.evaluate(fn)) return true; } catch (e) { /* a navigation: ask again */ }
    await sleep(500);
  }
  return false;
}

async function browserShot(browser, base, moment, view, girl, errors) {
  const log = [];
  const flags = [...moment.flags, ...(view.flags || [])];
  const { context, page } = await openPage(browser, base, query(flags, moment.plan, girl), view.viewport,
                                           errors, log);
  try {
    const taken = await until(page, () => Module.FS && Module.FS.analyzePath('/tmp/kemora-shot.png').exists, 420000);
    if (!taken) return null;
    return Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/tmp/kemora-shot.png'))));
  } finally {
    await context.close();
  }
}

async function desktopShot(moment, view, girl) {
  const out = path.join(OUT, `${moment.name}-g${girl}-${view.name}-desktop.png`);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-moment-'));
  const [w, h] = view.desktop.split('x');
  const argv = ['-a', '-s', `-screen 0 ${w}x${h}x24`, REFERENCE, '--step', String(moment.plan.step),
                '--frames', String(moment.plan.frames), '--out', out, '--data-dir', data, '--seed', '3',
                '--window', view.desktop, '--girl', girl, ...moment.flags, ...(view.flags || [])];
  if (moment.plan.from) argv.push('--from', moment.plan.from);
  const why = await run('xvfb-run', argv, 420000);
  fs.rmSync(data, { recursive: true, force: true });
  return why ? `the desktop's picture failed (${why})` : '';
}

// Real-time frames of a page: the game's work per frame and the gap between frame ends, over the
// last `seconds`.
async function frameFigures(page, seconds) {
  await page.evaluate(() => { window.kemoraFrameMark = performance.now(); });
  await sleep(seconds * 1000);
  const frames = await page.evaluate(() => window.kemoraFrameTimes().filter(([, end]) => end >= window.kemoraFrameMark));
  const work = frames.map(([ms]) => ms);
  const gaps = frames.slice(1).map(([, end], i) => end - frames[i][1]);
  return { n: frames.length, work: [median(work), pct(work, 0.99)], gap: [median(gaps), pct(gaps, 0.99)] };
}

(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  // Paced by the display as a player's browser is (unpaced, a loaded machine's SwiftShader
  // answered with bursts of undrawn frames and seconds-long stalls: no figure).
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.KEMORA_CHROMIUM || '/usr/bin/chromium',
                                           headless: true, protocolTimeout: 120000, args });
  const errors = [];
  let missing = 0;
  const jobs = [];
  for (const moment of MOMENTS.filter((m) => !ONLY.length || ONLY.includes(m.name)))
    for (const girl of GIRLS) for (const view of VIEWS) jobs.push({ moment, girl, view });
  // Two pictures at a time: the machine is shared.
  const work = async () => {
    for (let job = jobs.shift(); job; job = jobs.shift()) {
      const { moment, girl, view } = job;
      const name = `${moment.name}-g${girl}-${view.name}`;
      const began = Date.now();
      const [png, desk] = await Promise.all([browserShot(browser, base, moment, view, girl, errors),
                                             desktopShot(moment, view, girl)]);
      if (png) fs.writeFileSync(path.join(OUT, `${name}-browser.png`), png);
      else { missing++; console.log(`missing: the browser's ${name} picture was not taken`); }
      if (desk) { missing++; console.log(`missing: ${name}: ${desk}`); }
      console.log(`time: ${name} took ${((Date.now() - began) / 1000).toFixed(0)} s`);
    }
  };
  await Promise.all([work(), work()]);

  // Frame time in real time at 1280x720: level 33 at the square (the browser test measures the
  // runner's).
  const frames = [
    ['level 33 (the square, the proposal)', query(['--level', '33', '--at', '95'], null, '1')],
  ];
  for (const [what, q] of frames) {
    const log = [];
    const { context, page } = await openPage(browser, base, q, { width: 1280, height: 720 }, errors, log);
    const ready = () => log.some((l) => /TimeLine_33|READING/.test(l));
    const end = Date.now() + 300000;
    while (!ready() && Date.now() < end) await sleep(500);
    if (!ready()) { missing++; console.log(`missing: ${what} did not start within 300 s`); await context.close(); continue; }
    await sleep(2000);
    const f = await frameFigures(page, 8);
    console.log(`measure: web ${what} at 1280x720: ${f.n} frames in 8 s; work median ${f.work[0].toFixed(1)} ms, ` +
                `p99 ${f.work[1].toFixed(1)} ms; frame interval median ${f.gap[0].toFixed(1)} ms, p99 ${f.gap[1].toFixed(1)} ms`);
    await context.close();
  }
  await browser.close();
  server.close();
  const size = (f) => fs.readdirSync(ROOT).filter((n) => n.endsWith(f)).reduce((s, n) => s + fs.statSync(path.join(ROOT, n)).size, 0);
  const download = size('.wasm') + size('.data') + size('.js') + size('.html');
  console.log(`measure: load ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
  console.log(`measure: web download ${(download / 1e6).toFixed(2)} MB (wasm ${(size('.wasm') / 1e6).toFixed(2)}, ` +
              `data ${(size('.data') / 1e6).toFixed(2)}; goal <= 12 MB)`);
  if (errors.length) console.log('errors in the page:\n  ' + [...new Set(errors)].slice(0, 20).join('\n  '));
  process.exit(missing || errors.length ? 1 : 0);
})();
