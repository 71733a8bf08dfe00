// The view: the canvas that shows the pattern one pattern pixel to one device
// pixel, its size in device pixels, full screen and the kiosk view (#fill).
import { engine } from "./engine.js";
import { setMessage, setViewNote } from "./status.js";

const view = document.getElementById("view");
const canvas = document.getElementById("canvas");

let deviceSize = null;       // the canvas's size in device pixels, when known
let sizeFromCss = false;     // the browser gives no device-pixel size
let fill = false;            // #fill: the view alone over the whole viewport
let firstFrame = true;
let pictureSource = null;    // draws something else than the pattern, when set

// `source(width, height)` draws the picture instead of the pattern and gives
// its RGBA bytes in the module's memory; null: the pattern again.
export function setPictureSource(source) {
  pictureSource = source;
}

export function fullScreen() {
  return document.fullscreenElement === view;
}

// Full screen or #fill: the view stands for the whole screen.
export function inFullScreen() {
  return fill || fullScreen();
}

let drawWanted = false;

// Draws at the next animation frame: changes that come faster than frames
// (a held key) give one drawing a frame, not a queue of them.
export function requestDraw() {
  if (drawWanted) return;
  drawWanted = true;
  requestAnimationFrame(() => {
    drawWanted = false;
    draw();
  });
}

export function draw() {
  const q = engine();
  if (!q || !deviceSize) return;
  const [width, height] = deviceSize;
  if (width <= 0 || height <= 0) return;
  const stretch = inFullScreen();
  // Full screen and #fill stand for the whole screen, as the full-screen
  // window does; the view follows the monitor the window is on.
  const dpr = window.devicePixelRatio || 1;
  const screenWidth = stretch ? width : Math.round(screen.width * dpr);
  const screenHeight = stretch ? height : Math.round(screen.height * dpr);
  const pointer = pictureSource ? pictureSource(width, height)
    : q._quelvarin_draw(width, height, stretch ? 0 : 1, screenWidth, screenHeight);
  if (!pointer) {
    setMessage("The view is too large to draw: " + width + " x " + height + " pixels.");
    return;
  }
  const image = new ImageData(new Uint8ClampedArray(q.HEAPU8.buffer, pointer, width * height * 4), width, height);
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  canvas.getContext("2d", { alpha: false }).putImageData(image, 0, 0);
  if (firstFrame) {
    firstFrame = false;
    performance.mark("quelvarin-first-frame");
    document.documentElement.dataset.drawn = "1";
  }
}

// The canvas covers whole device pixels of the view from its top-left
// corner: its whole CSS pixels, rounded to device pixels as the browsers round
// a viewport. Whole CSS pixels alone would not do: at 1.25 a canvas 151 CSS
// pixels high is 188.75 device pixels, and Firefox resamples the picture into
// them. The view's own size in device pixels would not do either: in
// DevTools' device mode a viewport of 401 CSS pixels at 1.25 shows 501 device
// pixels but lays the page out 401.6 wide, and a canvas of 502 would lose its
// last column, where the pattern's border is.
function fitCanvas() {
  const rect = view.getBoundingClientRect();
  const dpr = window.devicePixelRatio || 1;
  const whole = (length) => Math.max(0, Math.round(Math.floor(length + 0.001) * dpr)) / dpr;
  canvas.style.width = whole(rect.width) + "px";
  canvas.style.height = whole(rect.height) + "px";
}

// Where the browser does not give the canvas's size in device pixels (WebKit),
// it is the CSS size times the ratio. That is exact at a whole ratio with the
// canvas on whole CSS pixels, its position and its size: there each CSS pixel
// is whole device pixels. Elsewhere the browser rounds the box its own way,
// and the status line says that the pattern may be resampled.
function measureCssSize() {
  const rect = canvas.getBoundingClientRect();
  const dpr = window.devicePixelRatio || 1;
  deviceSize = [Math.round(rect.width * dpr), Math.round(rect.height * dpr)];
  const whole = (length) => Math.abs(length - Math.round(length)) < 0.001;
  const known = Number.isInteger(dpr) && [rect.left, rect.top, rect.width, rect.height].every(whole);
  setViewNote(known ? "" : "This browser does not give the canvas's size in device pixels: the pattern may be resampled.");
}

// The canvas's backing store is its size in device pixels, as the browser
// gives it or else as measureCssSize finds it.
export function watchSize() {
  fitCanvas();
  new ResizeObserver(fitCanvas).observe(view);
  const observer = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    if (entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0]) {
      const box = entry.devicePixelContentBoxSize[0];
      deviceSize = [box.inlineSize, box.blockSize];
      sizeFromCss = false;
      setViewNote("");
    } else {
      sizeFromCss = true;
      measureCssSize();
    }
    draw();
  });
  try {
    observer.observe(canvas, { box: "device-pixel-content-box" });
  } catch (e) {
    observer.observe(canvas);
  }
  // A move to another monitor or a change of zoom: the size in device pixels
  // changes with the ratio (and the observer says so where it can).
  const watchRatio = () => {
    const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", () => {
      fitCanvas();
      if (sizeFromCss) measureCssSize();
      draw();
      watchRatio();
    }, { once: true });
  };
  watchRatio();
}

export function setFill(wanted) {
  fill = wanted;
  document.body.classList.toggle("fill", fill);
}

export function isFill() {
  return fill;
}

export function openFullScreen() {
  if (inFullScreen()) return;
  if (!view.requestFullscreen) {
    setMessage("This browser has no full screen for pages.");
    return;
  }
  view.requestFullscreen({ navigationUI: "hide" }).catch((e) => setMessage("No full screen: " + e.message));
}

export function closeFullScreen() {
  if (fullScreen()) {
    document.exitFullscreen().catch(() => {});
  } else if (fill) {
    // Leaving #fill shows the page, as closing the full-screen window shows
    // the main window.
    setFill(false);
    history.replaceState(null, "", location.pathname + location.search);
    draw();
  }
}

// The mouse: a double click opens full screen, a click closes it.
export function setUpView() {
  view.addEventListener("dblclick", (event) => { if (event.button === 0 && !fill) openFullScreen(); });
  view.addEventListener("click", (event) => { if (event.button === 0 && inFullScreen()) closeFullScreen(); });
  document.addEventListener("fullscreenchange", () => draw());
  watchSize();
}
