// The page's service worker: it keeps the whole site of one build in a cache named after that
// build, so that after one visit the page loads and plays without the network. A new build
// (another version here) is cached whole before it takes over, and then the old build's cache
// is deleted. The build writes the version and the list of files (tools/web-site.py).
'use strict';
const version = '@VERSION@';
const files = @FILES@;
const cacheName = 'zelvrand-' + version;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Fetched anew, not from the browser's HTTP cache, which may hold the last build's files.
    await cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('zelvrand-') && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The site's files from the cache; anything else (and a file missing from it) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(request, { ignoreSearch: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return cached || fetch(request);
  })());
});
