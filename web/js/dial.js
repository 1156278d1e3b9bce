// One of the instrument's dials: its name, an arc drawn as the LV2 window draws it, the
// machine's text for its value, and what it does on hover or focus. A real slider: arrows,
// Page Up and Down, Home and End, a vertical drag of mouse, pen or finger, the wheel; a double
// click returns its default; a right click, a long press or the menu key opens its menu.

const kSvg = 'http://www.w3.org/2000/svg';
const kStart = 0.75 * Math.PI; // the arc runs from lower left round the top to lower right
const kSweep = 1.5 * Math.PI;
const kCentre = 36; // the drawing's box is 72 x 72
const kRadius = 30;
export const kPixelsPerStep = 2; // a drag moves one step per 2 px, as in the LV2 window
const kFinePixelsPerStep = 12; // with Shift held
const kWheelSteps = 4; // a wheel notch; 1 with Shift held
export const kLongPressMs = 550; // a finger held this long without moving opens the menu
const kLongPressSlop = 8; // px a finger may wander and still be held still
const kPageSteps = 8;

const arcPoint = (angle) => [kCentre + Math.cos(angle) * kRadius, kCentre + Math.sin(angle) * kRadius];

function arcPath(fraction) {
  const [x0, y0] = arcPoint(kStart);
  const end = kStart + kSweep * Math.max(fraction, 1e-4);
  const [x1, y1] = arcPoint(end);
  const large = kSweep * fraction > Math.PI ? 1 : 0;
  return `M ${x0.toFixed(2)} ${y0.toFixed(2)} A ${kRadius} ${kRadius} 0 ${large} 1 ${x1.toFixed(2)} ${y1.toFixed(2)}`;
}

function svgElement(name, attributes) {
  const e = document.createElementNS(kSvg, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  return e;
}

// `param` as the engine lists it (with its description); `hooks`: set(value, group) moves
// the sound, begin(group) / end() bracket a drag, menu(dial, x, y) opens the control's menu.
export class Dial {
  constructor(param, id, hooks) {
    this.param = param;
    this.hooks = hooks;
    this.value = param.default;
    const cell = document.createElement('div');
    cell.className = 'dial';
    cell.id = id;
    cell.tabIndex = 0;
    cell.setAttribute('role', 'slider');
    cell.setAttribute('aria-valuemin', String(param.min));
    cell.setAttribute('aria-valuemax', String(param.max));
    cell.setAttribute('aria-labelledby', `${id}-name`);
    cell.setAttribute('aria-describedby', `${id}-tip`);
    cell.setAttribute('aria-haspopup', 'menu');
    const name = document.createElement('span');
    name.className = 'dial-name';
    name.id = `${id}-name`;
    name.textContent = param.name;
    const svg = svgElement('svg', { viewBox: '0 0 72 72', 'aria-hidden': 'true', class: 'dial-face' });
    svg.append(svgElement('path', { d: arcPath(1), class: 'dial-track' }));
    this.arc = svgElement('path', { class: 'dial-value' });
    this.pointer = svgElement('line', { x1: kCentre, y1: kCentre, class: 'dial-pointer' });
    svg.append(this.arc, this.pointer);
    this.text = document.createElement('output');
    this.text.className = 'dial-text';
    this.text.id = `${id}-text`;
    this.badge = document.createElement('span');
    this.badge.className = 'dial-badge';
    const tip = document.createElement('span');
    tip.className = 'dial-tip';
    tip.id = `${id}-tip`;
    tip.setAttribute('role', 'tooltip');
    tip.textContent = param.description ?? '';
    cell.append(name, svg, this.text, this.badge, tip);
    this.element = cell;
    this.listen();
  }

  // Shows `value` with the machine's `text` for it.
  show(value, text) {
    this.value = value;
    const fraction = (value - this.param.min) / (this.param.max - this.param.min);
    this.arc.setAttribute('d', arcPath(fraction));
    const [x, y] = [Math.cos(kStart + kSweep * fraction), Math.sin(kStart + kSweep * fraction)];
    this.pointer.setAttribute('x2', (kCentre + x * kRadius * 0.7).toFixed(2));
    this.pointer.setAttribute('y2', (kCentre + y * kRadius * 0.7).toFixed(2));
    this.text.textContent = text;
    this.element.setAttribute('aria-valuenow', String(value));
    this.element.setAttribute('aria-valuetext', text);
  }

  // The small line under the value: a learned controller, or that it is waiting for one.
  mark(text, learning) {
    this.badge.textContent = text;
    this.element.classList.toggle('learning', learning);
  }

  listen() {
    const e = this.element;
    const { param, hooks } = this;
    const keyGroup = `key-${param.index}`;
    e.addEventListener('keydown', (event) => {
      if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
        event.preventDefault();
        const box = e.getBoundingClientRect();
        hooks.menu(this, box.left + box.width / 2, box.top + box.height / 2);
        return;
      }
      const page = Math.max(kPageSteps, Math.round((param.max - param.min) / 16));
      const to = {
        ArrowUp: this.value + 1,
        ArrowRight: this.value + 1,
        ArrowDown: this.value - 1,
        ArrowLeft: this.value - 1,
        PageUp: this.value + page,
        PageDown: this.value - page,
        Home: param.min,
        End: param.max,
      }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      event.stopPropagation(); // the arrows are this dial's, not the keyboard's
      hooks.set(to, keyGroup);
    });

    let drag = null;
    e.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      e.focus({ preventScroll: true });
      e.setPointerCapture?.(event.pointerId);
      const group = `drag-${param.index}-${event.timeStamp}`;
      drag = { id: event.pointerId, x: event.clientX, y: event.clientY, value: this.value, fine: event.shiftKey, moved: false, group };
      hooks.begin(group);
      if (event.pointerType !== 'mouse') {
        drag.hold = setTimeout(() => {
          if (drag && !drag.moved) {
            const held = drag;
            this.endDrag(held);
            drag = null;
            hooks.menu(this, held.x, held.y);
          }
        }, kLongPressMs);
      }
    });
    e.addEventListener('pointermove', (event) => {
      if (!drag || event.pointerId !== drag.id) return;
      if (Math.hypot(event.clientX - drag.x, event.clientY - drag.y) > kLongPressSlop) drag.moved = true;
      if (event.shiftKey !== drag.fine) {
        // Fine and coarse go on from where the value is, under the pointer now.
        Object.assign(drag, { y: event.clientY, value: this.value, fine: event.shiftKey });
        return;
      }
      const steps = Math.trunc((drag.y - event.clientY) / (drag.fine ? kFinePixelsPerStep : kPixelsPerStep));
      if (drag.moved || steps !== 0) hooks.set(drag.value + steps, drag.group);
    });
    const finish = (event) => {
      if (!drag || event.pointerId !== drag.id) return;
      this.endDrag(drag);
      drag = null;
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) e.addEventListener(type, finish);
    e.addEventListener('dblclick', () => hooks.set(param.default, null));
    e.addEventListener(
      'wheel',
      (event) => {
        if (event.deltaY === 0) return;
        event.preventDefault();
        const steps = event.shiftKey ? 1 : kWheelSteps;
        hooks.set(this.value + (event.deltaY < 0 ? steps : -steps), `wheel-${param.index}`);
      },
      { passive: false },
    );
    e.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      hooks.menu(this, event.clientX, event.clientY);
    });
  }

  endDrag(drag) {
    clearTimeout(drag.hold);
    this.hooks.end();
  }
}
