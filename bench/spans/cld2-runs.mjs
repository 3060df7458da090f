// CLD2's runs and shares for the same documents, in the form that
// `corvala-lid identify --spans --jsonl` writes: its chunks (byte offsets,
// turned into characters) as "spans", its percentages as "languages".
//
// usage: node cld2-runs.mjs < DOCS.jsonl > RUNS.jsonl   (run from bench/peers' modules)
import fs from 'node:fs'
import { createRequire } from 'node:module'
import { normalise } from '../peers/codes.mjs'

const require = createRequire(new URL('../peers/package.json', import.meta.url))
const cld2 = require('cld/build/Release/cld')

const code = (c) => (c === 'un' ? 'und' : normalise(c.split('-')[0]))
for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
  if (!line) continue
  const doc = JSON.parse(line)
  const bytes = Buffer.from(doc.text, 'utf8')
  // Characters before each byte offset.
  const charsAt = new Int32Array(bytes.length + 1)
  for (let i = 0, chars = 0; i <= bytes.length; i++) {
    charsAt[i] = chars
    if (i < bytes.length && (bytes[i] & 0xc0) !== 0x80) chars++
  }
  let result = { chunks: [], languages: [] }
  try {
    result = cld2.detect(doc.text, true, '', '', '', '', false)
  } catch {
    // CLD2 throws when it finds no language at all.
  }
  doc.spans = (result.chunks || []).map((c) => ({
    char_start: charsAt[c.offset], char_end: charsAt[Math.min(bytes.length, c.offset + c.bytes)], lang: code(c.code),
  }))
  doc.languages = (result.languages || []).map((l) => ({ lang: code(l.code), share: l.percent / 100 }))
  console.log(JSON.stringify(doc))
}
