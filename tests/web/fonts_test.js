// The start download and the fallback fonts in the browser: prints what the page must fetch
// before its first frame (kemora.<version>.wasm + .data, as sent and gzipped), then stores a
// girl's name with an emoji and another in Chinese, opens the menu in Debian's chromium and checks
// that the fonts arrive after the start, the names are drawn with them (not as boxes: the same
// names look different when the fonts cannot be had) and that a font the server refuses is said
// in one clear line while the game plays on; the service worker keeps them for a start without
// the server.
//
//   node tests/web/fonts_test.js [build-web] [--shots DIR]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const shotsAt = args.indexOf('--shots');
const SHOTS = shotsAt >= 0 ? args.splice(shotsAt, 2)[1] : fs.mkdtempSync(path.join(os.tmpdir(), 'kemora-fonts-'));
const ROOT = path.resolve(args[0] || path.join(__dirname, '../../build-web'));
const CHROMIUM = process.env.KEMORA_CHROMIUM || '/usr/bin/chromium';
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/json' };
// Names as a player could have typed them: an emoji and Chinese letters, with Vietnamese beside.
const NAMES = { G1_NAME: 'Nhiên 🌸💖', G2_NAME: '小雪 美' };

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The static folder on the loopback; `refuseFonts` answers 404 for fonts/.
function serve(refuseFonts) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    // The site's services: a remote configuration on this same server, as a deployed page has.
    if (url.pathname === '/services.json' || url.pathname === '/remote-config') {
      const body = url.pathname === '/remote-config' ? {}
        : { remoteConfig: { url: `http://127.0.0.1:${server.address().port}/remote-config` } };
      res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end(JSON.stringify(body));
      return;
    }
    const file = path.join(ROOT, path.normalize(url.pathname === '/' ? '/index.html' : url.pathname));
    const refused = refuseFonts && url.pathname.startsWith('/fonts/');
    if (refused || !file.startsWith(ROOT) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// true once `fn` is true in the page, false after `ms`.
async function waitIn(page, fn, ms) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      if (await page.evaluate(fn)) return true;
    } catch (e) {
      if (!/context was destroyed|Cannot find context/i.test(e.message)) throw e;
    }
    if (Date.now() >= end) return false;
    await sleep(500);
  }
}

function downloadFigures() {
  const files = fs.readdirSync(ROOT);
  const pick = (ext) => files.find((f) => /^kemora\.[0-9a-f]+\./.test(f) && f.endsWith(ext));
  const wasm = pick('.wasm'), data = pick('.data');
  if (!check(wasm && data, `download: the build has its WebAssembly and data (${wasm}, ${data})`)) return;
  const size = (f) => fs.statSync(path.join(ROOT, f)).size;
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(ROOT, f)), { level: 9 }).length;
  const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
  const total = size(wasm) + size(data);
  const fonts = fs.existsSync(path.join(ROOT, 'fonts'))
    ? fs.readdirSync(path.join(ROOT, 'fonts')).reduce((s, f) => s + size('fonts/' + f), 0) : 0;
  console.log(`measure: start download ${mb(total)} (wasm ${mb(size(wasm))} + data ${mb(size(data))}), ` +
              `${mb(gz(wasm) + gz(data))} gzipped; fallback fonts fetched after the start ${mb(fonts)}`);
}

// The menu with the names stored, in its own browser context; returns the log and the page.
async function menu(browser, base, tag) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [], errors = [];
  page.on('console', (m) => { log.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  await page.setViewport({ width: 1280, height: 720 });
  // The names go in as a earlier visit stored them: into the data folder before the game reads it.
  await page.goto(base + '/?no-offline-cache', { timeout: 90000 });
  if (!await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000)) throw new Error(`${tag}: no first frame`);
  await page.evaluate((names) => {
    Module.FS.writeFile('/data/prefs.json', JSON.stringify(names));
    Module.kemoraFlush();
  }, NAMES);
  await waitIn(page, '(window.kemoraSaved || 0) > 0', 30000);
  log.length = 0;
  errors.length = 0;
  await page.reload({ timeout: 90000 });
  if (!await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000)) throw new Error(`${tag}: no first frame`);
  return { context, page, log, errors };
}

async function shotOf(page, name) {
  const file = path.join(SHOTS, name);
  await page.screenshot({ path: file });
  return fs.readFileSync(file);
}

// The share of 4x4 blocks whose mean colour differs by more than 24 a channel, in a region.
async function differ(page, a, b, box) {
  return page.evaluate(async (a64, b64, [x0, y0, w, h]) => {
    const read = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(x0, y0, w, h).data;
    };
    const A = await read(a64), B = await read(b64);
    let blocks = 0, off = 0;
    for (let y = 0; y + 4 <= h; y += 4) for (let x = 0; x + 4 <= w; x += 4) {
      const s = [0, 0, 0];
      for (let dy = 0; dy < 4; dy++) for (let dx = 0; dx < 4; dx++)
        for (let k = 0; k < 3; k++) s[k] += A[((y + dy) * w + x + dx) * 4 + k] - B[((y + dy) * w + x + dx) * 4 + k];
      blocks++;
      if (s.some((v) => Math.abs(v / 16) > 24)) off++;
    }
    return off / blocks;
  }, a.toString('base64'), b.toString('base64'), box);
}

(async () => {
  downloadFigures();
  const launchArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, protocolTimeout: 120000, args: launchArgs });
  const watchdog = setTimeout(() => { console.log('FAIL the fonts run did not finish within 600 s'); process.exit(1); }, 600000);
  const servers = [];
  try {
    // Fonts served: they arrive after the first frame, and the names are drawn with them.
    const withFonts = await serve(false);
    servers.push(withFonts);
    const a = await menu(browser, `http://127.0.0.1:${withFonts.address().port}`, 'with fonts');
    const settled = await waitIn(a.page, 'window.kemoraFontsSettled === true', 60000);
    const arrived = a.log.filter((l) => /TEXT: fallback font \S+ arrived/.test(l));
    check(settled && arrived.length === 3, `fonts: the three fallback fonts arrive after the start (${arrived.length}: ${arrived.join(' | ')})`);
    // Asked for by the game itself (a name needs them) or after its first frame: never before the
    // data package is in, so they hold up nothing of the start.
    const early = await a.page.evaluate(() => {
      const all = performance.getEntriesByType('resource');
      const data = all.find((r) => /kemora\.[0-9a-f]+\.data$/.test(r.name));
      return all.filter((r) => r.name.includes('/fonts/') && (!data || r.startTime < data.responseEnd)).map((r) => r.name);
    });
    check(early.length === 0, `fonts: none is fetched before the game's data has arrived (${early.join(', ') || 'none'})`);
    await sleep(1500);  // the next frames draw the names laid out again
    const good = await shotOf(a.page, 'fonts-names-arrived.png');
    check(a.errors.length === 0, `fonts: no console errors with the fonts served (${a.errors.join(' | ')})`);

    // Fonts refused: one clear line each, the game plays on, the names are drawn otherwise.
    const noFonts = await serve(true);
    servers.push(noFonts);
    const b = await menu(browser, `http://127.0.0.1:${noFonts.address().port}`, 'without fonts');
    await waitIn(b.page, 'window.kemoraFontsSettled === true', 60000);
    await sleep(1500);
    const bad = await shotOf(b.page, 'fonts-names-refused.png');
    const said = b.log.filter((l) => /TEXT: cannot fetch the fallback font \S+ \(HTTP 404\)/.test(l));
    check(said.length === 3, `fonts refused: one line for each font (${said.length}: ${said[0] || ''})`);
    const frames = await b.page.evaluate(() => window.kemoraFrameTimes().length);
    await sleep(1000);
    check(await b.page.evaluate((n) => window.kemoraFrameTimes().length > n || n >= 600, frames),
          'fonts refused: the game keeps drawing frames');
    const other = b.errors.filter((e) => !/cannot fetch the fallback font|Failed to load resource/.test(e));
    check(other.length === 0, `fonts refused: no other console errors (${other.join(' | ')})`);

    // The cards' names: drawn differently with and without the fonts; the rest of the menu alike.
    const blank = await browser.newPage();
    const names = await differ(blank, good, bad, [0, 380, 1280, 160]);
    const title = await differ(blank, good, bad, [0, 0, 1280, 120]);
    check(names > 0.002, `fonts: the names are drawn with the fallback fonts, not boxes (${(names * 100).toFixed(2)} % of the cards' blocks differ)`);
    check(title < 0.002, `fonts: the rest of the menu is the same without them (${(title * 100).toFixed(2)} % of the title's blocks differ)`);
    await blank.close();

    // Offline: the service worker kept the fonts, so a start without a server has them too.
    const own = await serve(false);
    const base = `http://127.0.0.1:${own.address().port}`;
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(base + '/', { timeout: 90000 });
    const kept = await waitIn(page, async () => {
      const keys = await caches.keys();
      if (!keys.length) return false;
      const names = (await (await caches.open(keys[0])).keys()).map((r) => r.url);
      return names.filter((u) => u.includes('/fonts/')).length === 3;
    }, 90000);
    check(kept, 'fonts offline: the service worker keeps the three fonts');
    own.close();
    own.closeAllConnections();
    log.length = 0;
    await page.reload({ timeout: 90000 });
    const started = await waitIn(page, 'window.kemoraFirstFrameMs !== undefined', 120000) &&
                    await waitIn(page, 'window.kemoraFontsSettled === true', 60000);
    const arrivedOffline = log.filter((l) => /TEXT: fallback font \S+ arrived/.test(l)).length;
    check(started && arrivedOffline === 3, `fonts offline: a start without the server has them (${arrivedOffline} arrived)`);
    await context.close();
    console.log(`shots: ${path.join(SHOTS, 'fonts-names-arrived.png')} ${path.join(SHOTS, 'fonts-names-refused.png')}`);
  } catch (e) {
    check(false, `fonts: ${(e && e.stack) || e}`);
  } finally {
    clearTimeout(watchdog);
    await browser.close().catch(() => {});
    for (const s of servers) s.close();
  }
  console.log(failures ? `${failures} check(s) failed` : 'all font checks passed');
  process.exit(failures ? 1 : 0);
})();
