// PNG pictures as the tests read and crop them: 8 bits a channel, RGB or RGBA, not interlaced, as
// the browsers' screenshots are.
import { deflateSync, inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// The picture's size, its channels a pixel, and its pixels, a row after another.
export function readPng(png) {
    let at = signature.length;
    let width;
    let height;
    let channels;
    const data = [];
    while (at < png.length) {
        const length = png.readUInt32BE(at);
        const type = png.toString('latin1', at + 4, at + 8);
        const chunk = png.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            [width, height] = [chunk.readUInt32BE(0), chunk.readUInt32BE(4)];
            if (chunk[8] !== 8 || chunk[12] !== 0) throw new Error('not an 8-bit PNG, or interlaced');
            channels = { 2: 3, 6: 4 }[chunk[9]];
        }
        if (type === 'IDAT') data.push(chunk);
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        for (let x = 0; x < stride; ++x) {
            const left = x >= channels ? pixels[y * stride + x - channels] : 0;
            const up = y ? pixels[(y - 1) * stride + x] : 0;
            const corner = x >= channels && y ? pixels[(y - 1) * stride + x - channels] : 0;
            const guess = left + up - corner;
            const paeth = Math.abs(guess - left) <= Math.abs(guess - up) && Math.abs(guess - left) <= Math.abs(guess - corner)
                ? left : Math.abs(guess - up) <= Math.abs(guess - corner) ? up : corner;
            const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
            pixels[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 0xff;
        }
    }
    return { width, height, channels, pixels };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
const crc32 = (bytes) => (bytes.reduce((c, byte) => crcTable[(c ^ byte) & 0xff] ^ (c >>> 8), 0xffffffff) ^ 0xffffffff) >>> 0;

function chunk(type, data) {
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
}

// The part of a picture that a box of whole pixels ({ left, top, width, height }) holds, as a PNG.
export function cropPng(png, box) {
    const { width, height, channels, pixels } = readPng(png);
    const left = Math.max(0, Math.min(box.left, width));
    const top = Math.max(0, Math.min(box.top, height));
    const [w, h] = [Math.min(box.width, width - left), Math.min(box.height, height - top)];
    const rows = Array.from({ length: h }, (_, y) => Buffer.concat([Buffer.of(0),
        pixels.subarray(((top + y) * width + left) * channels, ((top + y) * width + left + w) * channels)]));
    const header = Buffer.alloc(13);
    header.writeUInt32BE(w, 0);
    header.writeUInt32BE(h, 4);
    header.set([8, channels === 4 ? 6 : 2, 0, 0, 0], 8);
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}
