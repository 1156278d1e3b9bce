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
  // A worker that has kept every file of a new version while an older one serves this page.
  const track = (worker) => {
    if (!worker) return;
    const check = () => {
      if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
    };
    check();
    worker.addEventListener('statechange', check);
  };
  navigator.serviceWorker
    .register(new URL('../sw.js', import.meta.url))
    .then((registration) => {
      // The browser may have found the new version while the page loaded, before this runs.
      track(registration.waiting);
      track(registration.installing);
      registration.addEventListener('updatefound', () => track(registration.installing));
    })
    .catch(() => {});
  // The page reloads once the new worker has taken over, and only then.
  let reloading = false;
  let chosen = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if ((waiting === null && !chosen) || reloading) return;
    reloading = true;
    location.reload();
  });
  $('update-reload').addEventListener('click', async () => {
    chosen = true;
    // The worker waiting now: a newer one may have replaced the one first offered.
    const registration = await navigator.serviceWorker.getRegistration();
    const worker = registration?.waiting ?? waiting;
    if (worker) worker.postMessage({ type: 'activate' });
    else location.reload();
  });
}
