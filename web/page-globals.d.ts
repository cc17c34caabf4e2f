// What build.mjs defines in the page's script: each WebAssembly module, deflated, as base64.
declare const HARLUNE_SIMD_MODULE: string;
declare const HARLUNE_SCALAR_MODULE: string;
declare const HARLUNE_ATARI_MODULE: string;
