// The page's service worker: it keeps the page's own files, so the page opens and plays
// offline once it has been opened. The network first (an update shows at once), then what it kept.
const kCache = 'kx-vornelle-1';
// Every file of the site, relative to this worker; nothing else is kept or answered.
const kSiteFiles = [
  './',
  'index.html',
  'style.css',
  'manifest.webmanifest',
  'icons/icon.svg',
  'icons/icon-192.png',
  'icons/icon-512.png',
  'vornelle.wasm',
  'demo.mid',
  'js/app.js',
  'js/engine.js',
  'js/keyboard.js',
  'js/midi_input.js',
  'js/offline.js',
  'js/output_level.js',
  'js/picture.js',
  'js/recorder.js',
  'js/render_worker.js',
  'js/settings.js',
  'js/wav.js',
  'js/worklet.js',
];
const kSiteUrls = new Set(kSiteFiles.map((file) => new URL(file, self.registration.scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(kCache)
      .then((cache) => cache.addAll(kSiteFiles))
      .then(() => self.skipWaiting()),
  );
});

// Caches of older versions of this worker go.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== kCache).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (request.method !== 'GET' || !kSiteUrls.has(url.href)) return;
  event.respondWith(
    fetch(request).then(
      (response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(kCache).then((cache) => cache.put(url.href, copy)));
        }
        return response;
      },
      () => caches.match(url.href).then((kept) => kept ?? Response.error()),
    ),
  );
});
