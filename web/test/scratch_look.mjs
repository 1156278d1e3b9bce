import { findChromium, openPage } from './browser.mjs';
const exe = findChromium();
const sizes = { desktop: { viewport: { width: 1280, height: 800 } }, phone: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }, land: { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true } };
for (const [name, o] of Object.entries(sizes)) {
  const s = await openPage(exe, o);
  await s.page.waitForTimeout(300);
  await s.page.screenshot({ path: `/tmp/webui/${name}.png` });
  console.log(name, s.problems, await s.page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight, document.getElementById('keyboard').getBoundingClientRect().bottom]));
  await s.close();
}
