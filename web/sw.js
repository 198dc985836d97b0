// Kemora's offline cache: once the game has loaded, a later start works without the network.
// tools/web.sh writes the build's version in; the versioned files (script, WebAssembly, data)
// never change under their names, so they are served from the cache; the page and the site's
// services settings are asked for first and the cached copy serves only when the network fails.
// The fallback fonts (fonts/, fetched by the page after the start) are cached as well, after
// the game's own files; one that fails does not fail the install: the page plays on without it.
// Checks of the page's own server (?kemora-probe=...) always go to the network.
'use strict';
const VERSION = '@KEMORA_VERSION@';
const CACHE = 'kemora-' + VERSION;
const FILES = ['./', 'index.html', 'services.json', `kemora-web.${VERSION}.js`, `kemora.${VERSION}.js`,
               `kemora.${VERSION}.wasm`, `kemora.${VERSION}.data`];
const FONTS = ['fonts/NotoSansSymbols2-Regular.ttf', 'fonts/Symbola.ttf', 'fonts/DroidSansFallbackFull.ttf'];

self.addEventListener('install', (event) => {
  // A font that cannot be had does not stop the install: the page plays on without it.
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES).then(() =>
    Promise.all(FONTS.map((f) => c.match(f).then((hit) => hit || c.add(f)).catch(() => {})))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  // Another build's files are of no use any more.
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('kemora-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin || url.searchParams.has('kemora-probe')) return;
  const name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
  if (name.startsWith('kemora.' + VERSION + '.') || name.startsWith('kemora-web.' + VERSION + '.')) {
    event.respondWith(caches.match(req).then((hit) => hit || fetch(req)));
    return;
  }
  if (url.pathname.includes('/fonts/') && FONTS.includes('fonts/' + name)) {
    event.respondWith(caches.match(req).then((hit) => hit || fetch(req).then((res) => {
      if (res.ok) {
        const copy = res.clone();
        caches.open(CACHE).then((c) => c.put(req, copy));
      }
      return res;
    })));
    return;
  }
  if (req.mode === 'navigate' || name === 'services.json') {
    event.respondWith(fetch(req).then((res) => {
      if (res.ok) {
        const copy = res.clone();
        const key = req.mode === 'navigate' ? 'index.html' : 'services.json';
        caches.open(CACHE).then((c) => c.put(key, copy));
      }
      return res;
    }, () => caches.match(req.mode === 'navigate' ? 'index.html' : 'services.json', { ignoreSearch: true })));
  }
});
