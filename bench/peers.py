"""The Python peers of bench/compare.py (Pillow, OpenCV), and the measures it shares.

Run with /usr/bin/python3 (Debian's, which has python3-pil, python3-opencv and numpy).

  make-inputs DIR                        photo.png (1242x2208), photo.ppm, photo.v, camera.jpg
                                         (4000x3000, q90), camera24.jpg and camera48.jpg (6000x4000,
                                         8000x6000): the one set of generated inputs
  serve pillow|opencv                    answers the requests of `lumiroll_measure serve` (load, blur,
                                         switch, fitsave, monitor; see measure.cc) with that library,
                                         one line each
  switch-pillow IN OUT W H RADIUS        one whole switch, for peak-memory runs
  switch-opencv IN OUT W H RADIUS THREADS
  accuracy IN OUT SIGMA linear|levels    PSNR (dB) and worst level inside and at the edges against an
                                         exact float64 Gaussian with the border repeated, in linear
                                         light or on the levels themselves
Every timed request runs once untimed first; the answer is the fastest repetition in milliseconds.
"""
import math
import subprocess
import sys
import time

import numpy as np


def fastest(reps, run):
    run()
    best = float("inf")
    for _ in range(max(reps, 1)):
        start = time.perf_counter()
        run()
        best = min(best, (time.perf_counter() - start) * 1000)
    return best


def photo_like(width, height, seed, rows=None):
    """Smooth colour gradients, sharp-edged squares and sensor noise: compresses and blurs like a photo.
    rows: (first, count) of the rows only, so that a large photo is made a strip at a time."""
    first, count = rows or (0, height)
    rng = np.random.default_rng((seed, first) if rows else seed)
    y, x = np.mgrid[first:first + count, 0:width].astype(np.float64)
    img = np.empty((count, width, 3))
    img[..., 0] = 128 + 100 * np.sin(x / width * 5.1 + 0.3)
    img[..., 1] = 128 + 100 * np.cos(y / height * 4.3 + x / width)
    img[..., 2] = 128 + 90 * np.sin((x + y) / (width + height) * 7.7)
    cell = max(8, width // 24)
    squares = ((x // cell + y // cell) % 3 == 0)
    img[squares] = img[squares] * 0.35 + 150
    img += rng.normal(0, 6, img.shape)
    return np.clip(img, 0, 255).astype(np.uint8)


def make_inputs(folder):
    from PIL import Image
    photo = Image.fromarray(photo_like(1242, 2208, 1))
    photo.save(f"{folder}/photo.png")
    photo.save(f"{folder}/photo.ppm")
    Image.fromarray(photo_like(4000, 3000, 2)).save(f"{folder}/camera.jpg", quality=90)
    # 24 and 48 MP camera photos, made a strip of rows at a time to keep the memory down.
    for name, (w, h) in LARGE_CAMERAS.items():
        strip = 500
        Image.fromarray(np.concatenate([photo_like(w, h, 3, (y, min(strip, h - y))) for y in range(0, h, strip)])
                        ).save(f"{folder}/{name}", quality=90)


LARGE_CAMERAS = {"camera24.jpg": (6000, 4000), "camera48.jpg": (8000, 6000)}


def fitted(size, screen):
    w, h = size
    sw, sh = screen
    if w <= sw and h <= sh:
        return w, h
    if w * sh >= h * sw:
        return sw, max(1, round(h * sw / w))
    return max(1, round(w * sh / h)), sh


def switch_pillow(src, dst, w, h, radius, png=False):
    """png: the image saved as PNG before any JPEG encode, for its accuracy."""
    from PIL import Image, ImageFilter
    im = Image.open(src)
    target = fitted(im.size, (w, h))
    im.draft("RGB", target)  # JPEG DCT scaling to the smallest size that still covers the target
    im = im.convert("RGB").resize(target, Image.LANCZOS)
    if radius > 0:
        im = im.filter(ImageFilter.GaussianBlur(radius))
    if png:
        im.save(dst, format="PNG")
    else:
        im.save(dst, quality=90, subsampling=0)  # 4:4:4, as Lumiroll writes


def covering(full, w, h):
    """The least size of the photo's aspect covering w x h."""
    scale = max(w / full[0], h / full[1])
    return max(w, math.ceil(full[0] * scale - 1e-9)), max(h, math.ceil(full[1] * scale - 1e-9))


def monitor_pillow(src, dst, w, h):
    """A monitor's copy: covering w x h, cropped around the centre, in one resize of the cropped box."""
    from PIL import Image
    im = Image.open(src)
    cover = covering(im.size, w, h)
    im.draft("RGB", cover)
    scale = im.size[0] / cover[0]
    left, top = (cover[0] - w) // 2 * scale, (cover[1] - h) // 2 * scale
    im = im.convert("RGB").resize((w, h), Image.LANCZOS, box=(left, top, left + w * scale, top + h * scale))
    im.save(dst, quality=92, subsampling=0)


def monitor_opencv(src, dst, w, h):
    """The same with OpenCV: decoded once at the covering scale, the covering box cut out (a view, no
    copy) and resized once."""
    import cv2
    full = jpeg_size(src)
    cover = covering(full, w, h)
    flag = cv2.IMREAD_COLOR
    for factor, f in ((2, cv2.IMREAD_REDUCED_COLOR_2), (4, cv2.IMREAD_REDUCED_COLOR_4), (8, cv2.IMREAD_REDUCED_COLOR_8)):
        if math.ceil(full[0] / factor) >= cover[0] and math.ceil(full[1] / factor) >= cover[1]:
            flag = f
    im = cv2.imread(src, flag)
    scale = im.shape[1] / cover[0]
    left, top = round((cover[0] - w) // 2 * scale), round((cover[1] - h) // 2 * scale)
    box = im[top:top + round(h * scale), left:left + round(w * scale)]
    im = cv2.resize(box, (w, h), interpolation=cv2.INTER_AREA if scale > 1 else cv2.INTER_CUBIC)
    cv2.imwrite(dst, im, [cv2.IMWRITE_JPEG_QUALITY, 92])


def jpeg_size(path):
    """A JPEG's stored size from its frame header, read as any competent user reads it: without
    decoding a pixel (OpenCV has no call for it; decoding the photo once only to learn its size doubled
    the peer's time)."""
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            raise ValueError(f"{path}: not a JPEG marker at {i}")
        marker = data[i + 1]
        length = int.from_bytes(data[i + 2:i + 4], "big")
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big")
        i += 2 + length
    raise ValueError(f"{path}: no frame header in its first 64 KiB")


def switch_opencv(src, dst, w, h, radius, png=False):
    import cv2
    full = jpeg_size(src)  # decoded once only, at the covering scale
    target = fitted(full, (w, h))
    flag = cv2.IMREAD_COLOR
    for factor, f in ((2, cv2.IMREAD_REDUCED_COLOR_2), (4, cv2.IMREAD_REDUCED_COLOR_4), (8, cv2.IMREAD_REDUCED_COLOR_8)):
        if math.ceil(full[0] / factor) >= target[0] and math.ceil(full[1] / factor) >= target[1]:
            flag = f
    # The reduced loads (and IMREAD_COLOR) also apply the EXIF orientation; a camera photo here has none.
    im = cv2.imread(src, flag)
    im = cv2.resize(im, target, interpolation=cv2.INTER_AREA)
    if radius > 0:
        im = cv2.GaussianBlur(im, (0, 0), sigmaX=radius, sigmaY=radius, borderType=cv2.BORDER_REPLICATE)
    # OpenCV 4.6 has no setting for chroma subsampling: it writes 4:2:0 (bench/compare.py says so).
    cv2.imwrite(dst, im, [] if png else [cv2.IMWRITE_JPEG_QUALITY, 90])


class Pillow:
    def load(self, path):
        from PIL import Image
        self.image = Image.open(path).convert("RGB")
        self.image.load()

    def blur(self, sigma, threads, reps, out):
        from PIL import ImageFilter  # Pillow's filters run on one thread whatever `threads` says
        result = None

        def run():
            nonlocal result
            result = self.image.filter(ImageFilter.GaussianBlur(sigma))
        ms = fastest(reps, run)
        if out:
            result.save(out)
        return ms

    def switch(self, src, dst, w, h, radius, reps):
        return fastest(reps, lambda: switch_pillow(src, dst, w, h, radius))

    def fitsave(self, src, png, w, h, radius):
        switch_pillow(src, png, w, h, radius, png=True)

    def monitor(self, src, dst, w, h, reps):
        return fastest(reps, lambda: monitor_pillow(src, dst, w, h))


class OpenCV:
    def __init__(self):
        import cv2
        self.cv2 = cv2

    def load(self, path):
        self.image = self.cv2.imread(path, self.cv2.IMREAD_COLOR)

    def blur(self, sigma, threads, reps, out):
        cv2 = self.cv2
        cv2.setNumThreads(threads)
        result = None

        def run():
            nonlocal result
            result = cv2.GaussianBlur(self.image, (0, 0), sigmaX=sigma, sigmaY=sigma, borderType=cv2.BORDER_REPLICATE)
        ms = fastest(reps, run)
        if out:
            cv2.imwrite(out, result)
        return ms

    def switch(self, src, dst, w, h, radius, reps):
        return fastest(reps, lambda: switch_opencv(src, dst, w, h, radius))

    def fitsave(self, src, png, w, h, radius):
        switch_opencv(src, png, w, h, radius, png=True)

    def monitor(self, src, dst, w, h, reps):
        return fastest(reps, lambda: monitor_opencv(src, dst, w, h))


def serve(peer):
    """The request loop of measure.cc's `serve`, answered by a Python library."""
    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "load":
                peer.load(words[1])
                answer = "ok"
            elif words[0] == "blur":
                out = words[4] if len(words) > 4 else None
                answer = f"{peer.blur(float(words[1]), int(words[2]), int(words[3]), out):.3f}"
            elif words[0] == "fitsave":
                peer.fitsave(words[1], words[2], int(words[3]), int(words[4]), int(words[5]))
                answer = "ok"
            elif words[0] == "monitor":
                answer = f"{peer.monitor(words[1], words[2], int(words[3]), int(words[4]), int(words[5])):.3f}"
            elif words[0] == "switch":
                answer = f"{peer.switch(words[1], words[2], int(words[3]), int(words[4]), int(words[5]), int(words[6])):.3f}"
            else:
                answer = f"error: unknown request: {line.strip()}"
        except Exception as e:  # the driver shows it; the loop goes on
            answer = f"error: {e}"
        print(answer, flush=True)


def to_linear(levels):
    v = levels / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def to_levels(linear):
    linear = np.clip(linear, 0, 1)
    return 255 * np.where(linear <= 0.0031308, linear * 12.92, 1.055 * linear ** (1 / 2.4) - 0.055)


def exact_blur(values, sigma):
    """Separable sampled Gaussian, far past where it matters, border repeated, float64."""
    import cv2
    reach = int(math.ceil(8 * sigma)) + 1
    k = np.exp(-0.5 * (np.arange(-reach, reach + 1) / sigma) ** 2)
    k /= k.sum()
    return cv2.sepFilter2D(values, cv2.CV_64F, k, k, borderType=cv2.BORDER_REPLICATE)


def lanczos3(x):
    x = np.abs(x)
    px = np.pi * np.maximum(x, 1e-12)
    return np.where(x < 1e-12, 1.0, np.where(x < 3, 3 * np.sin(px) * np.sin(px / 3) / (px * px), 0.0))


def exact_resample(values, to, axis):
    """One side of `values` (float64) resampled to `to` pixels with a Lanczos-3 kernel widened by the
    reduction, pixel centres aligned, the border repeated."""
    n = values.shape[axis]
    step = n / to
    widen = max(1.0, step)
    centres = (np.arange(to) + 0.5) * step
    taps = int(math.ceil(6 * widen)) + 3
    at = np.floor(centres - 3 * widen).astype(int)[:, None] - 1 + np.arange(taps)[None, :]
    w = lanczos3((at + 0.5 - centres[:, None]) / widen)
    w /= w.sum(axis=1, keepdims=True)
    at = np.clip(at, 0, n - 1)
    shape = [1, 1, 1]
    shape[axis] = to
    out = np.zeros(values.shape[:axis] + (to,) + values.shape[axis + 1:])
    for k in range(taps):
        out += w[:, k].reshape(shape) * np.take(values, at[:, k], axis=axis)
    return out


def exact_switch(src, screen, radius):
    """The switch done exactly in float64: the whole photo decoded, fitted inside the screen, blurred in
    linear light when radius > 0. Levels, not rounded."""
    from PIL import Image
    full = np.asarray(Image.open(src).convert("RGB"), dtype=np.float64)
    w, h = fitted((full.shape[1], full.shape[0]), screen)
    fit = np.clip(exact_resample(exact_resample(full, w, 1), h, 0), 0, 255)
    if radius > 0:
        return to_levels(exact_blur(to_linear(fit), radius))
    return fit


def compare_levels(path, want):
    """PSNR (dB), the worst mean of any 8x8 block off and the worst level off, of the image in `path`
    against `want`."""
    from PIL import Image
    got = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    if got.shape != want.shape:
        return float("nan"), float("nan"), float("nan")
    err = got - want
    mse = float((err ** 2).mean())
    h, w = (want.shape[0] // 8) * 8, (want.shape[1] // 8) * 8
    blocks = err[:h, :w].reshape(h // 8, 8, w // 8, 8, 3).mean(axis=(1, 3))
    return (10 * math.log10(255 ** 2 / mse) if mse > 0 else 99.0), float(np.abs(blocks).max()), float(np.abs(err).max())


def accuracy(src, dst, sigma, space):
    from PIL import Image
    inp = np.asarray(Image.open(src).convert("RGB"), dtype=np.float64)
    got = np.asarray(Image.open(dst).convert("RGB"), dtype=np.float64)
    if space == "linear":
        want = to_levels(exact_blur(to_linear(inp), sigma))
    else:
        want = exact_blur(inp, sigma)
    err = np.abs(got - want)
    mse = float((err ** 2).mean())
    psnr = 10 * math.log10(255 ** 2 / mse) if mse > 0 else 99.0
    edge = max(1, int(math.ceil(3 * sigma)))
    inside = err[edge:-edge, edge:-edge]
    return psnr, float(inside.max()), float(err.max())


def main(argv):
    what = argv[1]
    if what == "make-inputs":
        make_inputs(argv[2])
    elif what == "serve":
        serve({"pillow": Pillow, "opencv": OpenCV}[argv[2]]())
    elif what == "switch-pillow":
        switch_pillow(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    elif what == "switch-opencv":
        import cv2
        cv2.setNumThreads(int(argv[7]))
        switch_opencv(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    elif what == "accuracy":
        psnr, inside, worst = accuracy(argv[2], argv[3], float(argv[4]), argv[5])
        print(f"{psnr:.1f} {inside:.2f} {worst:.2f}")
    else:
        sys.exit(f"unknown: {what}")


if __name__ == "__main__":
    main(sys.argv)
