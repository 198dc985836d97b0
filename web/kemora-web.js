// The page side of Kemora's browser build: turns the URL query into the game's options, mounts
// the data folder on IndexedDB before the game starts and copies it back after every save,
// pauses while the page is hidden, unlocks sound on the first touch or click, asks phones held
// upright to turn sideways, raises the on-screen keyboard for text fields and offers the photo
// picker as a file input. Loaded before kemora.js (which reads `Module`).
'use strict';
(function () {
  const DATA = '/data';
  // Query names the page passes on, as --name value (a name alone is a flag: ?until-ending).
  const FLAGS = ['girl', 'autoplay', 'until-level', 'seed', 'platform', 'autoplay-runner',
                 'autoplay-ads', 'autoplay-ending', 'reading', 'until-ending', 'showcase'];
  const touchFirst = () => window.matchMedia('(pointer: coarse)').matches ||
                           navigator.maxTouchPoints > 0;

  function argsFromQuery(search) {
    const q = new URLSearchParams(search);
    const args = ['--data-dir', DATA];
    for (const name of FLAGS) {
      if (!q.has(name)) continue;
      const value = q.get(name);
      args.push('--' + name);
      if (value !== '' && name !== 'until-ending' && name !== 'showcase') args.push(value);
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

  // IndexedDB copies are asynchronous; a save during a copy queues one more, so the last save
  // always reaches the disk.
  let syncing = false, again = false;
  function flush() {
    if (!window.Module.FS || !window.Module.FS.syncfs) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('STORAGE: saving to IndexedDB failed: ' + err);
      else window.kemoraSaved = (window.kemoraSaved || 0) + 1;
      if (again) { again = false; flush(); }
    });
  }

  const frameMs = [];
  const Module = window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: argsFromQuery(location.search),
    print: logLine,
    printErr: logLine,
    preRun: [function () {
      Module.FS.mkdir(DATA);
      Module.FS.mount(Module.IDBFS, {}, DATA);
      Module.addRunDependency('kemora-data');
      Module.FS.syncfs(true, (err) => {
        if (err) console.warn('STORAGE: IndexedDB unavailable, progress lasts this visit only: ' + err);
        // The site's services settings (endpoints) sit beside the page; they replace the copy
        // in the data folder.
        fetch('services.json', { cache: 'no-store' })
          .then((r) => (r.ok ? r.text() : null), () => null)
          .then((text) => {
            if (text && text.trim() !== '{}') Module.FS.writeFile(DATA + '/services.json', text);
            Module.removeRunDependency('kemora-data');
          });
      });
    }],
    kemoraFlush: flush,
    kemoraFirstFrame() {
      window.kemoraFirstFrameMs = performance.now();
      document.getElementById('loading').style.display = 'none';
    },
    kemoraFrameMs(ms) {
      frameMs.push([ms, performance.now()]);
      if (frameMs.length > 600) frameMs.shift();
    },
    kemoraRunEnded(status) { window.kemoraRunStatus = status; },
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
      .catch(() => {});
  }
  function onGesture(e) {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
    if (!triedFullscreen && e.type === 'touchend' && touchFirst()) {
      triedFullscreen = true;
      enterFullscreen();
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
  let picks = 0;
  function pickFile(accept) {
    const input = document.createElement('input');
    input.type = 'file';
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
      file.arrayBuffer().then((buffer) => {
        const dot = file.name.lastIndexOf('.');
        const ext = dot >= 0 ? file.name.slice(dot).toLowerCase().replace(/[^.a-z0-9]/g, '') : '';
        const path = '/tmp/picked-' + (++picks) + ext;
        Module.FS.writeFile(path, new Uint8Array(buffer));
        answer(path);
      }, () => answer(''));
    });
    input.addEventListener('cancel', () => answer(''));
    input.click();
    return 1;
  }
})();
