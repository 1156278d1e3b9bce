// The instrument's face: the six dials in the machine's order with its value texts, and each
// dial's menu (right click, long press, the menu key): learn a MIDI controller, forget it,
// return to the default.
import { Dial } from './dial.js';
import { paramOptionName } from './offline.js';

const $ = (id) => document.getElementById(id);

// `sound` the page's Sound; `valueText(index, value)` the machine's text; `learn` the page's
// MidiLearn. Returns { show(index), marks() } for the page to call when a value or a mapping
// changes, and the dials.
export function setUpFace(container, params, sound, valueText, learn) {
  const menu = $('control-menu');
  let menuFor = null;
  const dials = params.map((p) => {
    const dial = new Dial(p, `param-${paramOptionName(p)}`, {
      set: (value, group) => sound.set(p.index, value, group),
      begin: (group) => sound.begin(group),
      end: () => sound.end(),
      menu: (d, x, y) => openMenu(d, x, y),
    });
    container.append(dial.element);
    return dial;
  });

  const show = (index) => dials[index].show(sound.values[index], valueText(index, sound.values[index]));

  function marks() {
    for (const dial of dials) {
      const i = dial.param.index;
      const m = learn.of(i);
      const learning = learn.learning === i;
      dial.mark(learning ? 'move a controller…' : m ? `CC ${m.controller}` : '', learning);
    }
    $('forget-midi').hidden = learn.mappings.length === 0;
  }

  function closeMenu(focusBack = true) {
    if (menu.hidden) return;
    menu.hidden = true;
    if (focusBack) menuFor?.element.focus({ preventScroll: true });
    menuFor = null;
  }

  function openMenu(dial, x, y) {
    menuFor = dial;
    const i = dial.param.index;
    const m = learn.of(i);
    $('menu-title').textContent = dial.param.name;
    // What it does, for a finger that has no hover.
    $('menu-help').textContent = dial.param.description ?? '';
    $('menu-learn').textContent = learn.learning === i ? 'Stop learning' : 'Learn MIDI controller';
    $('menu-forget').hidden = !m;
    $('menu-forget').textContent = m ? `Forget controller ${m.controller} (channel ${m.channel + 1})` : '';
    menu.hidden = false;
    // Inside the screen, at the pointer.
    const box = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(4, Math.min(x, innerWidth - box.width - 4)) + scrollX}px`;
    menu.style.top = `${Math.max(4, Math.min(y, innerHeight - box.height - 4)) + scrollY}px`;
    $('menu-learn').focus({ preventScroll: true });
  }

  $('menu-learn').addEventListener('click', () => {
    const i = menuFor.param.index;
    if (learn.learning === i) learn.cancel();
    else learn.start(i);
    closeMenu();
  });
  $('menu-forget').addEventListener('click', () => {
    learn.forget(menuFor.param.index);
    closeMenu();
  });
  $('menu-default').addEventListener('click', () => {
    sound.set(menuFor.param.index, menuFor.param.default);
    closeMenu();
  });
  menu.addEventListener('keydown', (event) => {
    const items = [...menu.querySelectorAll('[role=menuitem]')].filter((e) => !e.hidden);
    const at = items.indexOf(document.activeElement);
    const move = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (move) {
      event.preventDefault();
      items[(at + move + items.length) % items.length].focus();
    } else if (event.key === 'Escape' || event.key === 'Tab') {
      event.preventDefault();
      closeMenu();
    }
    event.stopPropagation(); // the menu's keys play no notes
  });
  document.addEventListener('pointerdown', (event) => {
    if (!menu.hidden && !menu.contains(event.target)) closeMenu(false);
  });
  // Escape also stops a control waiting for a controller.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') learn.cancel();
  });

  params.forEach((p) => show(p.index));
  marks();
  return { dials, show, marks };
}
