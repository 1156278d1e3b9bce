// Works offline once opened: the service worker keeps the page's own files. When a new version
// of the site has been kept whole and taken over, the page offers to reload into it.

export function watchForUpdates() {
  if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
  const hadWorker = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    // The first worker of a first visit takes over files this page already has.
    if (!hadWorker) return;
    document.getElementById('update').hidden = false;
  });
  document.getElementById('update-reload').addEventListener('click', () => location.reload());
  navigator.serviceWorker.register(new URL('../sw.js', import.meta.url)).catch(() => {});
}
