// Synthetic mixed-language documents with known runs, from the held-out
// articles (every fifth) of the default set's declarations: 2 to 4
// languages, runs of 20 to 500 characters cut at word boundaries, joined by
// a space or a line break; about a third of the documents mix close
// relatives. With --single, one-language documents of 100 to 1,500
// characters instead, for counting false splits.
//
// usage: node make-docs.mjs CORPUS.jsonl DEFAULT.txt COUNT SEED [--single] > DOCS.jsonl
// Each line: {"text", "runs": [{"lang", "char_start", "char_end"}]}, and
// "related": true for documents that mix close relatives.
import fs from 'node:fs'

const [corpusPath, defaultPath, countArg, seedArg, mode] = process.argv.slice(2)
const single = mode === '--single'

// A small seeded generator (mulberry32), so a seed always gives the same set.
let state = Number(seedArg) >>> 0
const random = () => {
  state = (state + 0x6d2b79f5) >>> 0
  let t = state
  t = Math.imul(t ^ (t >>> 15), t | 1)
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296
}
const pick = (list) => list[Math.floor(random() * list.length)]
const between = (low, high) => low + Math.floor(random() * (high - low + 1))

// Languages of the default set that are written alike.
const relatives = [
  ['ces', 'slk'], ['dan', 'swe'], ['spa', 'por', 'cat'], ['ita', 'spa'], ['hin', 'mar', 'npi'],
  ['rus', 'ukr', 'bul'], ['nld', 'deu'], ['urd', 'pes'], ['ind', 'tgl'], ['ron', 'ita'],
]

const defaults = new Set(fs.readFileSync(defaultPath, 'utf8').split('\n').filter((l) => l && !l.startsWith('#')))
const heldOut = {}
for (const line of fs.readFileSync(corpusPath, 'utf8').split('\n')) {
  if (!line) continue
  const d = JSON.parse(line)
  if (!defaults.has(d.file) || heldOut[d.iso6393]) continue
  const text = d.articles.filter((_, i) => i % 5 === 0).flat().join(' ').replace(/\s+/g, ' ').trim()
  heldOut[d.iso6393] = [...text]
}
const languages = Object.keys(heldOut).sort()

// About `length` characters of the language's held-out text from a random
// place, starting and ending at word boundaries where the script has them.
function excerpt(lang, length) {
  const chars = heldOut[lang]
  const spaced = chars.includes(' ')
  let start = between(0, Math.max(0, chars.length - length - 1))
  if (spaced) {
    while (start > 0 && chars[start - 1] !== ' ') start--
  }
  let end = Math.min(chars.length, start + length)
  if (spaced) {
    const space = chars.lastIndexOf(' ', end)
    if (space > start + length / 2) end = space
  }
  return chars.slice(start, end).join('').trim()
}

const count = Number(countArg)
for (let n = 0; n < count; n++) {
  let chosen
  let related = false
  if (single) {
    chosen = [pick(languages)]
  } else {
    const k = between(2, 4)
    related = random() < 1 / 3
    chosen = related ? [...pick(relatives)] : []
    chosen = chosen.filter((l) => heldOut[l]).slice(0, k)
    while (chosen.length < k) {
      const l = pick(languages)
      if (!chosen.includes(l)) chosen.push(l)
    }
  }
  // Each chosen language gets at least one run; neighbours always differ.
  const order = [...chosen]
  const extra = single ? 0 : between(0, 4)
  for (let i = 0; i < extra; i++) order.push(pick(chosen))
  for (let i = order.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1))
    ;[order[i], order[j]] = [order[j], order[i]]
  }
  const sequence = order.filter((l, i) => i === 0 || l !== order[i - 1])
  let text = ''
  let chars = 0
  const runs = []
  for (const lang of sequence) {
    const piece = excerpt(lang, single ? between(100, 1500) : between(20, 500))
    if (runs.length > 0) {
      const separator = random() < 0.3 ? '\n' : ' '
      text += separator
      chars += 1
      runs[runs.length - 1].char_end = chars
    }
    runs.push({ lang, char_start: chars, char_end: chars + [...piece].length })
    text += piece
    chars += [...piece].length
  }
  console.log(JSON.stringify(related ? { text, runs, related } : { text, runs }))
}
