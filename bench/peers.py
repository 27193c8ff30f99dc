"""The Python peers of bench/compare.py (Pillow, OpenCV), and the measures it shares.

Run with /usr/bin/python3 (Debian's, which has python3-pil, python3-opencv and numpy).

  make-inputs DIR                        photo.png (1242x2208), photo.ppm, photo.v, camera.jpg
                                         (4000x3000, q90): the one set of generated inputs
  serve pillow|opencv                    answers the requests of `lumiroll_measure serve` (load, blur,
                                         switch; see measure.cc) with that library, one line each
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


def photo_like(width, height, seed):
    """Smooth colour gradients, sharp-edged squares and sensor noise: compresses and blurs like a photo."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    img = np.empty((height, width, 3))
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


def fitted(size, screen):
    w, h = size
    sw, sh = screen
    if w <= sw and h <= sh:
        return w, h
    if w * sh >= h * sw:
        return sw, max(1, round(h * sw / w))
    return max(1, round(w * sh / h)), sh


def switch_pillow(src, dst, w, h, radius):
    from PIL import Image, ImageFilter
    im = Image.open(src)
    target = fitted(im.size, (w, h))
    im.draft("RGB", target)  # JPEG DCT scaling to the smallest size that still covers the target
    im = im.convert("RGB").resize(target, Image.LANCZOS)
    if radius > 0:
        im = im.filter(ImageFilter.GaussianBlur(radius))
    im.save(dst, quality=90)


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


def switch_opencv(src, dst, w, h, radius):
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
    cv2.imwrite(dst, im, [cv2.IMWRITE_JPEG_QUALITY, 90])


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
