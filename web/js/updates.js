// Works offline once opened: the service worker keeps the page's own files. A new version of
// the site installs beside the one running and waits, every file kept; the page offers it, and
// on Reload the new worker takes over and the page opens again as the new version, whole.

const $ = (id) => document.getElementById(id);

export function watchForUpdates() {
  if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
  let waiting = null;
  const offer = (worker) => {
    waiting = worker;
    $('update').hidden = false;
  };
  navigator.serviceWorker
    .register(new URL('../sw.js', import.meta.url))
    .then((registration) => {
      if (registration.waiting && navigator.serviceWorker.controller) offer(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker?.addEventListener('statechange', () => {
          // A first visit's worker has no older page to replace: it takes over as it is.
          if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
        });
      });
    })
    .catch(() => {});
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (waiting === null || reloading) return;
    reloading = true;
    location.reload();
  });
  $('update-reload').addEventListener('click', () => waiting?.postMessage({ type: 'activate' }));
}
