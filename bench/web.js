// Browser build figures: size of the download, time to the first menu frame, and the frame time
// of the showcase scene at 1280x720 in Debian's chromium (WebGL 2 on SwiftShader, the CPU).
//
//   bash tools/web.sh && NODE_PATH=tests/web/node_modules node bench/web.js [build-web]
//
// The frame time is the game's own work per animation frame (events, world step, scene walk and
// GL submission; the GL work itself runs in the browser's GPU process) and the interval between
// frames with the display's pacing off (everything a frame costs, the GPU process included).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(process.argv[2] || path.join(__dirname, '../build-web'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

(async () => {
  const size = (f) => fs.statSync(path.join(ROOT, f)).size;
  const wasm = size('kemora.wasm'), data = size('kemora.data'), js = size('kemora.js');
  console.log(`size: kemora.wasm ${(wasm / 1e6).toFixed(2)} MB + kemora.data ${(data / 1e6).toFixed(2)} MB = ` +
              `${((wasm + data) / 1e6).toFixed(2)} MB (goal <= 12 MB); kemora.js ${(js / 1e3).toFixed(0)} kB`);
  const server = http.createServer((req, res) => {
    const p = new URL(req.url, 'http://x').pathname;
    const file = path.join(ROOT, p === '/' ? 'index.html' : path.normalize(p));
    if (!file.startsWith(ROOT) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}/`;
  // Frames unpaced by the display, so the interval between frames is what a frame costs.
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                '--disable-gpu-vsync', '--disable-frame-rate-limit'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const firsts = [];
  for (let i = 0; i < 5; i++) {
    const ctx = await browser.createBrowserContext();  // a fresh cache and IndexedDB each time
    const page = await ctx.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(base);
    await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
    firsts.push(await page.evaluate('window.kemoraFirstFrameMs'));
    await ctx.close();
  }
  console.log(`first menu frame after navigation: median ${median(firsts).toFixed(0)} ms, ` +
              `max ${Math.max(...firsts).toFixed(0)} ms of ${firsts.length} cold loads (goal <= 1500 ms)`);
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(base + '?showcase');
  await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 12000));
  const frames = (await page.evaluate('window.kemoraFrameTimes()')).slice(-400);
  const work = frames.map((f) => f[0]);
  const interval = frames.slice(1).map((f, i) => f[1] - frames[i][1]);
  console.log(`showcase frame at 1280x720: frame to frame median ${median(interval).toFixed(2)} ms, ` +
              `99th percentile ${pct(interval, 0.99).toFixed(2)} ms; the game's own work median ` +
              `${median(work).toFixed(2)} ms; ${frames.length} frames ` +
              `(goal: within 1.5x the desktop's bench_showcase_frame median)`);
  await browser.close();
  server.close();
})();
