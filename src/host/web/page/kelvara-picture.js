// The picture: what the game presents (a frame of the screen's pixels as 0xRRGGBB) drawn on the
// canvas where the game's layout puts it (KelvaraLayout), at whole factors first with sharp
// edges and only the small remainder scaled smoothly, once an animation frame at most.
'use strict';

/* exported pagePicture */
// onPicture is called for every frame that is not all black.
function pagePicture(canvas, onPicture) {
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d');
  let image = null;
  const preScaled = document.createElement('canvas');
  const preScaledContext = preScaled.getContext('2d');
  const screenContext = canvas.getContext('2d', { alpha: false });
  let presented = false;
  let frameRequested = false;

  // Where the game puts its picture on a canvas of width x height device pixels: x, y, width,
  // height and the size of the picture scaled by whole factors; null before the game runs.
  function layout(width, height) {
    if (!Module._KelvaraLayout) return null;
    const at = Module._KelvaraLayout(width, height) >> 2;
    return Module.HEAP32.subarray(at, at + 6);
  }

  function draw() {
    frameRequested = false;
    const dpr = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const height = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, width, height);
    if (!presented) return;
    const placed = layout(width, height);
    if (!placed) return;
    const [x, y, w, h, preWidth, preHeight] = placed;
    if (preScaled.width !== preWidth || preScaled.height !== preHeight) {
      preScaled.width = preWidth;
      preScaled.height = preHeight;
    }
    preScaledContext.imageSmoothingEnabled = false;
    preScaledContext.drawImage(picture, 0, 0, preWidth, preHeight);
    screenContext.imageSmoothingEnabled = true;
    screenContext.drawImage(preScaled, x, y, w, h);
  }

  function requestDraw() {
    if (frameRequested) return;
    frameRequested = true;
    window.requestAnimationFrame(draw);
  }

  // The picture made to the screen's size, before the game runs.
  function start(facts) {
    picture.width = facts.width;
    picture.height = facts.height;
    image = pictureContext.createImageData(facts.width, facts.height);
  }

  function present(pixels) {
    const rgb = Module.HEAPU32.subarray(
      pixels >> 2,
      (pixels >> 2) + picture.width * picture.height,
    );
    const rgba = image.data;
    let blank = true;
    for (let i = 0, j = 0; i < rgb.length; ++i, j += 4) {
      const colour = rgb[i];
      if (colour !== 0) blank = false;
      rgba[j] = colour >>> 16;
      rgba[j + 1] = (colour >>> 8) & 255;
      rgba[j + 2] = colour & 255;
      rgba[j + 3] = 255;
    }
    pictureContext.putImageData(image, 0, 0);
    presented = true;
    if (!blank) onPicture();
    requestDraw();
  }

  new ResizeObserver(requestDraw).observe(canvas);

  return {
    start,
    present,
    layout,
    // True once a picture is on the canvas with no frame still to be drawn.
    drawn: () => presented && !frameRequested,
  };
}
