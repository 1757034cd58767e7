// Touch aiming. A tap places where the finger touched (a left click there). A finger covers the
// cell it is on, so a finger that slides aims the game's own arrow a little above it instead,
// and lifting it clicks where the arrow points. The arrow stands less far above the finger the
// nearer the finger comes to the picture's bottom edge, and on the edge it is under the
// finger, so that every row can be reached. A finger lifted off the picture, or a touch the
// browser takes back, clicks nothing. One finger aims at a time.
'use strict';

/* exported pageTouch */
// layout is the picture's (kelvara-picture.js); pointer's point(x, y) moves the game's
// pointer to a place on the page, press(button) clicks there and wakeGame() has the game see
// a move.
function pageTouch(canvas, layout, pointer) {
  const ABOVE_CSS = 48;
  // A finger that stays this close to where it touched taps.
  const TAP_CSS = 10;
  let finger = null;
  let from = null;
  let slid = false;

  // The picture's bottom edge on the page, in CSS pixels.
  function pictureBottom(box) {
    const placed = canvas.height === 0 ? null : layout(canvas.width, canvas.height);
    if (!placed) return box.bottom;
    const [, y, , h] = placed;
    return box.top + ((y + h) * box.height) / canvas.height;
  }

  function aboveFinger(y) {
    const bottom = pictureBottom(canvas.getBoundingClientRect());
    return ABOVE_CSS * Math.min(1, Math.max(0, (bottom - y) / ABOVE_CSS));
  }

  function aim(event) {
    pointer.point(event.clientX, event.clientY - aboveFinger(event.clientY));
    pointer.wakeGame();
  }

  function start(event) {
    if (finger !== null) return;
    finger = event.pointerId;
    from = { x: event.clientX, y: event.clientY };
    slid = false;
    canvas.setPointerCapture(finger);
    aim(event);
  }

  function move(event) {
    if (event.pointerId !== finger) return;
    if (Math.hypot(event.clientX - from.x, event.clientY - from.y) > TAP_CSS) slid = true;
    aim(event);
  }

  function lift(event) {
    if (event.pointerId !== finger) return;
    finger = null;
    const box = canvas.getBoundingClientRect();
    const over =
      event.clientX >= box.left &&
      event.clientX < box.right &&
      event.clientY >= box.top &&
      event.clientY < box.bottom;
    if (!over) return;
    // A tap clicks where the finger first touched.
    if (!slid) {
      pointer.point(from.x, from.y);
    } else {
      aim(event);
    }
    pointer.press(0);
  }

  function cancel(event) {
    if (event.pointerId === finger) finger = null;
  }

  canvas.addEventListener('pointermove', (event) => event.pointerType === 'touch' && move(event));
  canvas.addEventListener('pointerup', (event) => event.pointerType === 'touch' && lift(event));
  canvas.addEventListener('pointercancel', cancel);
  return {
    start,
    // What the tests read of the aiming (the page's probes): how far above the finger a sliding
    // touch aims at most, in CSS pixels; how far above a finger at the page's y it aims; how
    // far a tap may move.
    probes: { aimAboveCss: ABOVE_CSS, aimAboveAt: aboveFinger, tapCss: TAP_CSS },
  };
}
