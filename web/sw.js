// The page's service worker: it keeps the page's own files, so the page opens and plays
// offline once it has been opened. Its cache is named for the site's files (a hash the build
// writes in), so a new site is a new worker: it keeps every new file before it takes over, and
// then deletes the old cache, so a page never mixes the files of two versions.
const kCachePrefix = 'kx-vornelle-';
const kCache = `${kCachePrefix}@SITE_HASH@`;
// Every file of the site, relative to this worker (the build writes the list in); nothing
// else is kept or answered.
const kSiteFiles = ['./', .../* @SITE_FILES@ */ []];
const kSiteUrls = new Set(kSiteFiles.map((file) => new URL(file, self.registration.scope).href));

// Every file checked with the server past the browser's own cache (a file unchanged costs no
// bytes), so the new cache holds the new files only.
// The page is fetched once, as the folder, and kept under its own name too.
self.addEventListener('install', (event) => {
  const fetched = kSiteFiles.filter((file) => file !== 'index.html');
  event.waitUntil(
    caches.open(kCache).then((cache) =>
      cache
        .addAll(fetched.map((file) => new Request(file, { cache: 'no-cache' })))
        .then(() => cache.match('./'))
        .then((page) => cache.put('index.html', page)),
    ),
  );
});

// A page that was opened under the old worker asks the new one to take over when the user
// chooses to reload; a first visit has no old worker, and the new one takes over at once.
self.addEventListener('message', (event) => {
  if (event.data?.type === 'activate') self.skipWaiting();
});

// Caches of older versions of this site go; other caches of the same origin stay.
self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((name) => name.startsWith(kCachePrefix) && name !== kCache).map((name) => caches.delete(name))),
      )
      .then(() => self.clients.claim()),
  );
});

// The site's files from this version's cache, all of one version; the network only for a
// file the cache lacks.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (request.method !== 'GET' || !kSiteUrls.has(url.href)) return;
  event.respondWith(
    caches
      .open(kCache)
      .then((cache) => cache.match(url.href))
      .then((kept) => kept ?? fetch(request)),
  );
});
