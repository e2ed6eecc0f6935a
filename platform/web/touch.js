// The touch controls of the page (shown on touch screens only): the stick, or a drag anywhere
// on the field, holds the arrow keys of its direction, and the two buttons hold Z (start a
// game, button 0) and X (move slowly, button 1). They press and release keys on the canvas as
// a keyboard does, so the game reads them as it reads the keys. While a message box is open the
// page's boxes take the touches instead (a tap closes one, library.js).
'use strict';
(() => {
  const canvas = document.getElementById('canvas');
  const stick = document.getElementById('stick');
  const knob = document.getElementById('stick-knob');
  if (!canvas || !stick) return;

  const held = new Map();  // key code -> the touches holding it
  const send = (type, code) => {
    const key = { ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight', ArrowUp: 'ArrowUp',
                  ArrowDown: 'ArrowDown', KeyZ: 'z', KeyX: 'x' }[code];
    canvas.dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true }));
  };
  const press = (code, holder) => {
    if (!held.has(code)) held.set(code, new Set());
    const holders = held.get(code);
    if (holders.size === 0) {
      send('keydown', code);
      pressedAt.set(code, performance.now());
    }
    holders.add(holder);
  };
  // A key let go of is held until the game has had a frame to read it: a quick tap on a button
  // still counts.
  const pressedAt = new Map();
  const release = (code, holder) => {
    const holders = held.get(code);
    if (!holders || !holders.delete(holder) || holders.size > 0) return;
    const letGo = () => {
      if (held.get(code).size === 0) send('keyup', code);
    };
    if (performance.now() - pressedAt.get(code) >= 100) letGo();
    else requestAnimationFrame(() => requestAnimationFrame(letGo));
  };
  const boxOpen = () => document.querySelector('#boxes .box:not([hidden])') !== null;

  // A drag: the arrows of its direction from where it started (the stick: from its centre),
  // once it is a few pixels away; an eighth of a turn around each axis counts for it alone.
  const directions = (dx, dy, dead) => {
    if (Math.hypot(dx, dy) < dead) return [];
    const angle = Math.atan2(dy, dx) * 8 / Math.PI;  // -8..8, 0 right, 4 down
    const keys = [];
    if (angle > -3 && angle < 3) keys.push('ArrowRight');
    if (angle > 5 || angle < -5) keys.push('ArrowLeft');
    if (angle > 1 && angle < 7) keys.push('ArrowDown');
    if (angle < -1 && angle > -7) keys.push('ArrowUp');
    return keys;
  };
  const drags = new Map();  // pointer id -> { x, y, keys, onStick }
  const steer = (id, keys) => {
    const drag = drags.get(id);
    for (const code of drag.keys) if (!keys.includes(code)) release(code, id);
    for (const code of keys) if (!drag.keys.includes(code)) press(code, id);
    drag.keys = keys;
  };
  const moveKnob = (dx, dy, radius) => {
    const d = Math.hypot(dx, dy);
    const s = d > radius ? radius / d : 1;
    knob.style.transform = `translate(${dx * s}px, ${dy * s}px)`;
  };
  const begin = (event, onStick) => {
    if (event.pointerType === 'mouse' || boxOpen()) return;
    event.preventDefault();
    const element = event.currentTarget;
    element.setPointerCapture?.(event.pointerId);
    let x = event.clientX, y = event.clientY;
    if (onStick) {
      const r = stick.getBoundingClientRect();
      x = r.left + r.width / 2;
      y = r.top + r.height / 2;
    }
    drags.set(event.pointerId, { x, y, keys: [], onStick });
    move(event);
  };
  const move = (event) => {
    const drag = drags.get(event.pointerId);
    if (!drag) return;
    event.preventDefault();
    const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
    const radius = stick.getBoundingClientRect().width / 2;
    if (drag.onStick) moveKnob(dx, dy, radius * 0.6);
    steer(event.pointerId, boxOpen() ? [] : directions(dx, dy, drag.onStick ? radius * 0.2 : 8));
  };
  const end = (event) => {
    const drag = drags.get(event.pointerId);
    if (!drag) return;
    steer(event.pointerId, []);
    drags.delete(event.pointerId);
    if (drag.onStick) knob.style.transform = '';
  };
  for (const [element, onStick] of [[stick, true], [canvas, false]]) {
    element.addEventListener('pointerdown', (event) => begin(event, onStick));
    element.addEventListener('pointermove', move);
    element.addEventListener('pointerup', end);
    element.addEventListener('pointercancel', end);
  }

  for (const button of document.querySelectorAll('.pad-button')) {
    const code = button.dataset.key;
    const up = (event) => {
      button.classList.remove('down');
      release(code, event.pointerId);
    };
    button.addEventListener('pointerdown', (event) => {
      if (boxOpen()) return;
      event.preventDefault();
      button.setPointerCapture?.(event.pointerId);
      button.classList.add('down');
      press(code, event.pointerId);
    });
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    // No menu or selection from a long press.
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  stick.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('contextmenu', (event) => {
    if (drags.size) event.preventDefault();
  });
})();
