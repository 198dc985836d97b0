// The page side of Kemora's browser build: checks that the browser can run the game (else says
// why, in Vietnamese and English), turns the URL query into the game's options, mounts the data
// folder on IndexedDB before the game starts and copies it back after every save (one tab at a
// time: a second tab reads the saves but cannot write them, and says so), pauses while the page is
// hidden, tells the game whether the network answers, keeps the game for offline starts (a
// service worker), unlocks sound on the first touch or click, serves the Fullscreen setting, asks
// phones held upright to turn sideways, raises the on-screen keyboard for text fields and offers
// the photo picker as a file input. It loads the game (kemora.<version>.js) itself.
'use strict';
(function () {
  const DATA = '/data';
  // Query names the page passes on, as --name value (a name alone is a flag: ?until-ending).
  const FLAGS = ['girl', 'autoplay', 'until-level', 'seed', 'platform', 'autoplay-runner',
                 'autoplay-ads', 'autoplay-ending', 'reading', 'until-ending', 'showcase',
                 'level', 'at', 'hearts', 'dev'];  // 'content' is the page's own (live reload)
  const touchFirst = () => window.matchMedia('(pointer: coarse)').matches ||
                           navigator.maxTouchPoints > 0;
  // Set by tools/web.sh: the build's version, part of every file name it ships, so a cached
  // script never meets another build's WebAssembly or data.
  const VERSION = document.documentElement.dataset.version || '';
  const versioned = (name) => (VERSION ? name.replace(/^kemora\./, 'kemora.' + VERSION + '.') : name);
  const query = new URLSearchParams(location.search);

  // --- a browser that cannot run the game says so -------------------------------------------
  function showProblem(vi, en) {
    const box = document.getElementById('problem');
    document.getElementById('problem-vi').textContent = vi;
    document.getElementById('problem-en').textContent = en;
    box.style.display = 'flex';
    document.getElementById('loading').style.display = 'none';
    window.kemoraProblem = en;
  }
  function noWebGL() {
    showProblem('Trình duyệt này không hỗ trợ WebGL 2 nên không thể hiển thị trò chơi. Hãy dùng ' +
                'Chrome, Edge, Firefox hoặc Safari bản mới, và bật tăng tốc phần cứng.',
                'This browser offers no WebGL 2, so the game cannot be drawn. Please use a recent ' +
                'Chrome, Edge, Firefox or Safari, with hardware acceleration turned on.');
    console.warn('PAGE: no WebGL 2 in this browser; the game is not started');
  }
  function hasWebGL2() {
    try { return !!document.createElement('canvas').getContext('webgl2'); } catch (e) { return false; }
  }

  function argsFromQuery(search) {
    const q = new URLSearchParams(search);
    const args = ['--data-dir', DATA];
    for (const name of FLAGS) {
      if (!q.has(name)) continue;
      const value = q.get(name);
      args.push('--' + name);
      if (value !== '' && name !== 'until-ending' && name !== 'showcase' && name !== 'dev') args.push(value);
    }
    if (!q.has('platform') && touchFirst())
      args.push('--platform', /iPhone|iPad|iPod/.test(navigator.userAgent) ? 'ios' : 'android');
    return args;
  }

  // spdlog's level tag picks the console method, so an error line of the game is a console error.
  function logLine(text) {
    if (/\[(error|critical)\]/.test(text)) console.error(text);
    else if (/\[warning\]/.test(text)) console.warn(text);
    else console.log(text);
  }

  // One tab at a time owns the saves: it holds the "kemora-data" Web Lock for its whole life.
  // Another tab opened meanwhile reads them but never copies its own folder back (that copy
  // would delete what the owner saved since); it says so on screen, and once the owner closes
  // it offers a reload to take over. Without Web Locks (a page served insecurely) the tabs ask
  // each other over a BroadcastChannel.
  let readOnly = false;
  function claimSaves(then) {
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request('kemora-data', { ifAvailable: true }, (lock) => {
        if (!lock) {
          then(false);
          // Granted once the owner has gone; let go at once, so the tab the player opens or
          // reloads next takes over the saves (this one still cannot: its folder is stale).
          navigator.locks.request('kemora-data', () => { ownerGone(); });
          return undefined;
        }
        then(true);
        return new Promise(() => {});  // held until the page goes away
      }).catch(() => then(true));
      return;
    }
    if (!window.BroadcastChannel) { then(true); return; }
    const channel = new BroadcastChannel('kemora-data');
    let state = 'asking';
    channel.onmessage = (e) => {
      if (e.data === 'who-saves' && state === 'owner') channel.postMessage('i-save');
      else if (e.data === 'i-save' && state === 'asking') { state = 'reader'; then(false); }
      else if (e.data === 'owner-gone' && state === 'reader') ownerGone();
    };
    window.addEventListener('pagehide', () => { if (state === 'owner') channel.postMessage('owner-gone'); });
    channel.postMessage('who-saves');
    setTimeout(() => { if (state === 'asking') { state = 'owner'; then(true); } }, 300);
  }
  // The notice is a strip above the game, which draws below it: it covers none of the game's
  // title, buttons or lines.
  function fitNotice() {
    const h = readOnly ? document.getElementById('readonly').offsetHeight : 0;
    document.getElementById('stage').style.top = h ? h + 'px' : '';  // its height holds the safe area
  }
  function placeNotice() {
    fitNotice();
    window.dispatchEvent(new Event('resize'));  // the game follows the canvas's new size
  }
  window.addEventListener('resize', fitNotice);  // before the game's own handler reads the size
  function becomeReader() {
    readOnly = true;
    window.kemoraReadOnly = true;
    document.getElementById('readonly').style.display = 'block';
    placeNotice();
    console.warn('STORAGE: Kemora is open in another tab, which keeps the saves; nothing is saved from this tab');
  }
  function ownerGone() {
    document.getElementById('readonly-vi').textContent =
      'Thẻ kia đã đóng. Tải lại trang này để tiếp tục và lưu tiến trình.';
    document.getElementById('readonly-en').textContent =
      'The other tab has closed. Reload this page to go on with saving.';
    document.getElementById('readonly-reload').style.display = 'inline-block';
    placeNotice();
  }

  // IndexedDB copies are asynchronous; a save during a copy queues one more, so the last save
  // always reaches the disk.
  let syncing = false, again = false;
  function flush() {
    if (readOnly || !window.Module.FS || !window.Module.FS.syncfs) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('STORAGE: saving to IndexedDB failed: ' + err);
      else window.kemoraSaved = (window.kemoraSaved || 0) + 1;
      if (again) { again = false; flush(); }
    });
  }

  function loadSaves() {
    Module.FS.syncfs(true, (err) => {
      if (err) console.warn('STORAGE: IndexedDB unavailable, progress lasts this visit only: ' + err);
      // The site's services settings (endpoints) sit beside the page; they replace the copy
      // in the data folder (the copy stays when the page is offline).
      fetch('services.json', { cache: 'no-store' })
        .then((r) => (r.ok ? r.text() : null), () => { checkServer(); return null; })
        .then((text) => {
          if (text && text.trim() !== '{}') Module.FS.writeFile(DATA + '/services.json', text);
          Module.removeRunDependency('kemora-data');
        });
    });
  }

  // --- reachability: the browser's online state, and the page's own server after a failure --
  // A failed fetch may be the endpoint's fault (down, or no CORS) rather than the network's, so
  // the page then asks its own server (past the offline cache); until that answers the game
  // counts as offline, and it asks again every few seconds.
  let unreachable = false, checking = false;
  function checkServer() {
    if (checking) return;
    checking = true;
    fetch('services.json?kemora-probe=' + Date.now(), { cache: 'no-store', method: 'HEAD' })
      .then(() => { unreachable = false; }, () => { unreachable = true; })
      .then(() => {
        checking = false;
        if (unreachable) setTimeout(checkServer, 5000);
      });
  }
  window.addEventListener('online', checkServer);

  // The canvas's backing scale: the device's, but no more pixels than the desktop's 1280x720
  // at scale 1.5 (a phone at device scale 3 would otherwise draw three times the desktop's
  // pixels each frame and answer taps late); never below one pixel per CSS pixel.
  const deviceScale = window.devicePixelRatio || 1;
  const PIXEL_BUDGET = 1280 * 720 * 1.5 * 1.5;
  function backingScale() {
    const css = Math.max(1, window.innerWidth * window.innerHeight);
    return Math.max(1, Math.min(deviceScale, Math.sqrt(PIXEL_BUDGET / css)));
  }
  try {
    Object.defineProperty(window, 'devicePixelRatio', { get: backingScale, configurable: true });
  } catch (e) { /* the browser's own scale stays */ }

  const frameMs = [];
  const Module = window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: argsFromQuery(location.search),
    print: logLine,
    printErr: logLine,
    locateFile: (name, dir) => dir + versioned(name),
    preRun: [function () {
      Module.FS.mkdir(DATA);
      Module.FS.mount(Module.IDBFS, {}, DATA);
      Module.addRunDependency('kemora-data');
      claimSaves((owner) => { if (!owner) becomeReader(); loadSaves(); });
    }],
    kemoraFlush: flush,
    kemoraNoWebGL: noWebGL,
    kemoraSetFullscreen: setFullscreen,
    kemoraReachable: () => navigator.onLine && !unreachable,
    kemoraFetchFailed: checkServer,
    kemoraFirstFrame() {
      window.kemoraFirstFrameMs = performance.now();
      document.getElementById('loading').style.display = 'none';
      loadFallbackFonts();
    },
    kemoraLoadFallbackFonts: loadFallbackFonts,
    kemoraFrameMs(ms) {
      frameMs.push([ms, performance.now()]);
      if (frameMs.length > 600) frameMs.shift();
    },
    kemoraRunEnded(status) { window.kemoraRunStatus = status; },
    // ?shot-step=S&shot-frames=N[&shot-from=runner|ending]: fixed steps of S seconds and a
    // capture of the frame N steps in (counted from the runner's start or from the ending's
    // score reveal), to compare with the desktop build.
    kemoraShotPlan: query.has('shot-step') ? { step: Number(query.get('shot-step')) || 0,
                                               frames: Number(query.get('shot-frames')) || 0,
                                               from: query.get('shot-from') || '' } : null,
    kemoraKeyboard: showKeyboard,
    kemoraPickFile: pickFile,
  };
  // [work ms, end time ms] of the last 600 frames, for bench/web.js.
  window.kemoraFrameTimes = () => frameMs.slice();

  // --- pause while hidden -------------------------------------------------------------------
  document.addEventListener('visibilitychange', () => {
    if (Module._kemora_web_set_hidden) Module._kemora_web_set_hidden(document.hidden ? 1 : 0);
    if (document.hidden) flush();
  });
  window.addEventListener('pagehide', flush);

  // --- first touch or click: sound, full screen ---------------------------------------------
  let triedFullscreen = false;
  function enterFullscreen() {
    const el = document.documentElement;
    if (!el.requestFullscreen || document.fullscreenElement) return Promise.resolve();
    return el.requestFullscreen({ navigationUI: 'hide' })
      .then(() => screen.orientation && screen.orientation.lock
                  ? screen.orientation.lock('landscape') : null)
      .catch((e) => console.log('PAGE: full screen refused: ' + (e && e.message || e)));
  }
  // The Fullscreen setting (the game follows document.fullscreenElement back into the setting).
  function setFullscreen(on) {
    if (on) enterFullscreen();
    else if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
  }
  // The first touch or click enters full screen when the stored setting asks for it, or, with no
  // setting yet, on touch-first devices (phones play full screen).
  function onGesture(e) {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
    const wanted = Module.kemoraFullscreenWanted;
    if (!triedFullscreen && wanted !== undefined && (e.type === 'touchend' || e.type === 'mousedown')) {
      triedFullscreen = true;
      if (wanted === 1 || (wanted === -1 && e.type === 'touchend' && touchFirst())) enterFullscreen();
    }
  }
  for (const type of ['touchend', 'mousedown', 'keydown'])
    window.addEventListener(type, onGesture, { capture: true, passive: true });

  // --- phones: landscape, no scrolling, zooming or selecting --------------------------------
  function checkOrientation() {
    const portrait = window.innerHeight > window.innerWidth;
    document.body.classList.toggle('portrait-phone', portrait && touchFirst());
  }
  window.addEventListener('resize', checkOrientation);
  window.addEventListener('orientationchange', checkOrientation);
  document.addEventListener('DOMContentLoaded', checkOrientation);
  if (document.body) checkOrientation();
  document.getElementById('landscape-btn').addEventListener('click', () => {
    enterFullscreen().then(checkOrientation);
  });
  // SDL cancels every touch it reads; a touch the browser already made uncancelable (a tap
  // that began as a scroll) cannot be, and Chrome reports the attempt as a console error.
  if (window.TouchEvent) {
    const cancel = TouchEvent.prototype.preventDefault;
    TouchEvent.prototype.preventDefault = function () { if (this.cancelable) cancel.call(this); };
  }
  const stop = (e) => { if (e.target !== keyboard) e.preventDefault(); };
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('gesturestart', stop, { passive: false });
  document.addEventListener('dblclick', stop, { passive: false });
  document.addEventListener('selectstart', stop);

  // --- the on-screen keyboard for text fields -----------------------------------------------
  const keyboard = document.getElementById('keyboard');
  function showKeyboard(show, x, y, w, h) {
    if (!touchFirst()) return;  // desktop keys reach the game directly
    if (show) {
      const stage = document.getElementById('stage').getBoundingClientRect();
      keyboard.style.left = (stage.left + x) + 'px';
      keyboard.style.top = (stage.top + y) + 'px';
      keyboard.style.width = Math.max(w, 10) + 'px';
      keyboard.style.height = Math.max(h, 10) + 'px';
      keyboard.value = '';
      keyboard.focus({ preventScroll: true });
    } else {
      keyboard.blur();
      keyboard.style.left = '-1000px';
    }
  }
  keyboard.addEventListener('input', () => {
    if (keyboard.value && Module.ccall) Module.ccall('kemora_web_text', null, ['string'], [keyboard.value]);
    keyboard.value = '';
  });
  // Characters arrive through 'input' (phones' keyboards compose); Backspace and Enter go on
  // to the game's key handling.
  keyboard.addEventListener('keydown', (e) => { if (e.key.length === 1) e.stopPropagation(); });
  keyboard.addEventListener('keypress', (e) => e.stopPropagation());

  // --- the photo picker ---------------------------------------------------------------------
  // The game decodes JPEG and PNG itself. WebP, AVIF and HEIC/HEIF photos are decoded by the
  // browser's own image decoder (createImageBitmap, which also turns them upright), brought to
  // at most PICK_MAX_SIDE on the longer side, and handed on as a PNG: the game then takes them on
  // the same capped path as any PNG. A format the browser cannot decode (HEIC in most browsers)
  // is handed on as it is, and the game tells the player, in their language, that it cannot open it.
  const PICK_MAX_SIDE = 2048;
  function containerKind(b) {
    const tag = (at) => String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]);
    if (b.length >= 12 && tag(0) === 'RIFF' && tag(8) === 'WEBP') return 'WebP';
    if (b.length < 16 || tag(4) !== 'ftyp') return '';
    const size = Math.min(b.length, ((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]) >>> 0);
    const brands = [tag(8)];
    for (let at = 16; at + 4 <= size; at += 4) brands.push(tag(at));
    if (brands.some((x) => x === 'avif' || x === 'avis')) return 'AVIF';
    if (brands.some((x) => ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1'].includes(x))) return 'HEIF';
    return '';
  }
  async function browserDecodeToPng(blob) {
    const whole = await createImageBitmap(blob, { imageOrientation: 'from-image' });
    const w = whole.width, h = whole.height;
    const scale = Math.min(1, PICK_MAX_SIDE / Math.max(w, h));
    const tw = Math.max(1, Math.round(w * scale)), th = Math.max(1, Math.round(h * scale));
    let bitmap = whole;
    if (scale < 1) {
      bitmap = await createImageBitmap(whole, { resizeWidth: tw, resizeHeight: th, resizeQuality: 'high' });
      whole.close();
    }
    const canvas = document.createElement('canvas');
    canvas.width = tw;
    canvas.height = th;
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    bitmap.close();
    const png = await new Promise((resolve, reject) =>
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no PNG from the canvas'))), 'image/png'));
    return { bytes: new Uint8Array(await png.arrayBuffer()), w, h, tw, th };
  }
  let picks = 0;
  function pickFile(accept) {
    const input = document.createElement('input');
    input.type = 'file';
    for (const ext of ['.webp', '.avif', '.heic', '.heif'])
      if (accept.split(',').indexOf(ext) < 0) accept += ',' + ext;
    input.accept = accept;
    let answered = false;
    const answer = (path) => {
      if (answered) return;
      answered = true;
      Module.ccall('kemora_web_file_picked', null, ['string'], [path]);
    };
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      if (!file) { answer(''); return; }
      file.arrayBuffer().then(async (buffer) => {
        const dot = file.name.lastIndexOf('.');
        let ext = dot >= 0 ? file.name.slice(dot).toLowerCase().replace(/[^.a-z0-9]/g, '') : '';
        let bytes = new Uint8Array(buffer);
        const kind = containerKind(bytes);
        if (kind) {
          try {
            const made = await browserDecodeToPng(file);
            console.log(`PAGE: the browser decoded the ${kind} photo (${made.w}x${made.h}, handed on as ${made.tw}x${made.th} PNG)`);
            bytes = made.bytes;
            ext = '.png';
          } catch (e) {
            console.log(`PAGE: this browser cannot decode the ${kind} photo (${(e && e.name) || e}); the game is given the file as it is`);
          }
        }
        const path = '/tmp/picked-' + (++picks) + ext;
        Module.FS.writeFile(path, bytes);
        answer(path);
      }, () => answer(''));
    });
    input.addEventListener('cancel', () => answer(''));
    input.click();
    return 1;
  }

  // --- the fallback fonts, after the start -------------------------------------------------
  // Emoji, signs and Chinese/Japanese/Korean letters come from fonts bigger than the rest of the
  // start download, so they are not in it: they are fetched once the game draws (or as soon as a
  // text needs one), written to /fonts, and the game lays its text out again as each lands. The
  // service worker keeps them for offline starts. A font that cannot be fetched is said once;
  // the game plays on with DejaVu.
  const FALLBACK_FONTS = ['NotoSansSymbols2-Regular.ttf', 'Symbola.ttf', 'DroidSansFallbackFull.ttf'];
  let fontsAsked = false;
  function loadFallbackFonts() {
    if (fontsAsked) return;
    fontsAsked = true;
    window.kemoraFontsArrived = [];
    const one = (name) => fetch('fonts/' + name)
      .then((res) => {
        if (!res.ok) throw new Error('HTTP ' + res.status);
        return res.arrayBuffer();
      })
      .then((buffer) => {
        Module.FS.writeFile('/fonts/' + name, new Uint8Array(buffer));
        Module.ccall('kemora_web_font_arrived', null, ['string', 'number'], [name, buffer.byteLength]);
        window.kemoraFontsArrived.push(name);
      })
      .catch((e) => {
        const why = (e && e.message) || String(e);
        if (Module.ccall) Module.ccall('kemora_web_font_failed', null, ['string', 'string'], [name, why]);
        else console.error('TEXT: cannot fetch the fallback font ' + name + ' (' + why + ')');
      });
    Promise.all(FALLBACK_FONTS.map(one)).then(() => { window.kemoraFontsSettled = true; });
  }

  // --- live reload for writers (?dev&content=http://127.0.0.1:8765) -----------------------------
  // tools/devserver --content DIR serves a content folder; F5 (kept from the browser, which would
  // reload the page) copies its files into the game's /content and asks the level to reload,
  // as F5 does on a desktop: good content is rebuilt in place at the same timeline time, content
  // the checker refuses keeps the last good one playing with the problem on screen. Sounds stay
  // as shipped (the page has them compressed); a file removed from the folder stays in the copy.
  const contentServer = query.has('dev') && query.get('content') ? query.get('content').replace(/\/+$/, '') : '';
  let reloading = false;
  async function reloadContent() {
    if (reloading) return;
    reloading = true;
    try {
      const listed = await fetch(contentServer + '/content/files', { cache: 'no-store' });
      if (!listed.ok) throw new Error('HTTP ' + listed.status);
      const files = (await listed.json()).map((f) => f.path)
        .filter((p) => typeof p === 'string' && /^[A-Za-z0-9_][A-Za-z0-9_.\/-]*$/.test(p) &&
                       !p.split('/').includes('..') && !p.startsWith('sounds/'));
      let copied = 0;
      for (const rel of files) {
        const got = await fetch(contentServer + '/content/file?path=' + encodeURIComponent(rel), { cache: 'no-store' });
        if (!got.ok) throw new Error(rel + ': HTTP ' + got.status);
        const bytes = new Uint8Array(await got.arrayBuffer());
        const parts = rel.split('/');
        let dir = '/content';
        for (const part of parts.slice(0, -1)) {
          dir += '/' + part;
          if (!Module.FS.analyzePath(dir).exists) Module.FS.mkdir(dir);
        }
        Module.FS.writeFile('/content/' + rel, bytes);
        copied++;
      }
      console.log(`PAGE: live reload: ${copied} content files copied from ${contentServer}`);
      Module.ccall('kemora_web_reload_content', 'number', [], []);
    } catch (e) {
      console.warn(`PAGE: live reload: the content server ${contentServer} did not give the content ` +
                   `(${(e && e.message) || e}); nothing was changed`);
    } finally {
      reloading = false;
    }
  }
  if (contentServer) {
    window.addEventListener('keydown', (e) => {
      if (e.key !== 'F5') return;
      e.preventDefault();
      e.stopImmediatePropagation();  // the game hears of it once the copy is in
      if (!e.repeat && Module.FS) reloadContent();
    }, true);
  }

  // --- the offline cache, and the game itself -------------------------------------------------
  if ('serviceWorker' in navigator && window.isSecureContext && !query.has('no-offline-cache')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.log('PAGE: no offline cache: ' + e));
  }
  document.getElementById('readonly-reload').addEventListener('click', () => location.reload());
  if (!hasWebGL2()) {
    noWebGL();
    return;
  }
  const script = document.createElement('script');
  script.src = versioned('kemora.js');
  script.async = true;
  script.onerror = () => showProblem('Không tải được trò chơi. Hãy kiểm tra kết nối mạng rồi tải lại trang.',
                                     'The game could not be loaded. Check the connection and reload the page.');
  document.body.appendChild(script);
})();
