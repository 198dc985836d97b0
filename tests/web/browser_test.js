// Kemora's browser test: Debian's chromium (through puppeteer-core, no browser download) plays
// the static build-web/ folder served on the loopback.
//
//   node tests/web/browser_test.js [build-web] [--shots DIR]
//
// Checks: the menu renders (pixels), a touch tap on a card and on Play starts level 0, the
// automated player reaches level 2 and a reload keeps the level and heart score, a phone held
// upright is asked to turn and plays sideways, the page's fetch reaches a server (remote
// configuration), reading aloud reaches the browser's speech, and nothing is written to the
// console as an error.
'use strict';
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

async function open(browser, base, query, viewport, errors, log) {
  const page = await browser.newPage();
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  await page.setViewport(viewport);
  await page.goto(base + '/' + query);
  await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
  return page;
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
  try {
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

    await page.touchscreen.tap(770, 400);  // Tuyết Nhi's card
    await sleep(400);
    await page.touchscreen.tap(470, 656);  // Play
    check(await waitLog(log, /SCENE: loaded GamePlay/, 30000), 'touch: a tap on a card and Play starts the level');
    await sleep(9000);
    await shot(page, 'level0-1280x720.png');
    const girl = (await prefs(page) || {}).GIRL_TYPE;
    check(girl === 3, `touch: the tapped card chose its girl (GIRL_TYPE ${girl})`);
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
    const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
    page = await open(browser, base, '', phone, errors, log3);
    await sleep(1000);
    await shot(page, 'phone-portrait-390x844.png');
    const prompt = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    check(prompt !== 'none', 'phone: held upright, the page asks to turn the phone');
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await sleep(1500);
    const gone = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    check(gone === 'none', 'phone: sideways, the prompt is gone');
    await page.touchscreen.tap(257, 195);  // a card: in 844x390 the menu's 1280x720 layout scales by 0.54
    await sleep(300);
    await page.touchscreen.tap(254, 354);  // Play
    check(await waitLog(log3, /SCENE: loaded GamePlay/, 30000), 'phone: sideways, a tap on Play starts the level');
    await sleep(6000);
    await shot(page, 'phone-landscape-844x390.png');
    await page.close();

    // 4. Reading aloud: V turns it on and says so, and the keys' focus says the widget through
    // the browser's speech (the page's calls are recorded, then spoken).
    const log4 = [];
    page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.kemoraSpoken = [];
      const synth = window.speechSynthesis;
      if (!synth) return;
      const speak = synth.speak.bind(synth);
      synth.speak = (u) => { window.kemoraSpoken.push({ text: u.text, lang: u.lang, volume: u.volume }); speak(u); };
    });
    page.on('console', (m) => { log4.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push('page error: ' + e.message));
    await page.setViewport(desk);
    await page.goto(base + '/');
    await page.waitForFunction('window.kemoraFirstFrameMs !== undefined', { timeout: 60000 });
    await sleep(1000);
    await page.touchscreen.tap(770, 400);  // a card
    await sleep(300);
    await page.keyboard.press('KeyV');
    await sleep(300);
    await page.keyboard.press('Tab');
    await sleep(300);
    let spoken = await page.evaluate('window.kemoraSpoken');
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
  } catch (e) {
    check(false, 'the browser run: ' + (e && e.stack || e));
  } finally {
    await browser.close();
    server.close();
  }
  check(errors.length === 0, 'console: no errors' + (errors.length ? ':\n  ' + errors.join('\n  ') : ''));
  console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
  process.exit(failures ? 1 : 0);
})();
