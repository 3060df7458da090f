// Splits the training corpus for a fair comparison: the articles whose
// index is a multiple of 5 are held out. Writes the training part (for
// corvala-lid build-set) and the test documents: for every default-set
// language, snippets of about 100, 200 and 1000 characters cut at word
// boundaries from its held-out articles, one per line.
//
// usage: node prepare.mjs CORPUS.jsonl DEFAULT.txt OUT_DIR
import fs from 'node:fs'
import path from 'node:path'

const [corpusPath, defaultPath, outDir] = process.argv.slice(2)
const defaults = new Set(fs.readFileSync(defaultPath, 'utf8').split('\n').filter((l) => l && !l.startsWith('#')))
const lengths = [100, 200, 1000]
const perLanguage = 12

fs.mkdirSync(outDir, { recursive: true })
const training = []
const documents = Object.fromEntries(lengths.map((n) => [n, []]))
for (const line of fs.readFileSync(corpusPath, 'utf8').split('\n')) {
  if (!line) continue
  const d = JSON.parse(line)
  if (!defaults.has(d.file)) continue
  training.push(JSON.stringify({ ...d, articles: d.articles.filter((_, i) => i % 5 !== 0) }))
  const heldOut = d.articles.filter((_, i) => i % 5 === 0).flat().join(' ').replace(/\s+/g, ' ')
  const chars = [...heldOut]
  for (const n of lengths) {
    let start = 0
    for (let k = 0; k < perLanguage && start + n <= chars.length; k++) {
      let end = start + n
      const space = chars.lastIndexOf(' ', end)
      if (space > start + n / 2) end = space
      documents[n].push({ iso: d.iso6393, text: chars.slice(start, end).join('').trim() })
      start = end + 1
    }
  }
}
fs.writeFileSync(path.join(outDir, 'training.jsonl'), training.join('\n') + '\n')
for (const n of lengths) {
  fs.writeFileSync(path.join(outDir, `docs-${n}.jsonl`), documents[n].map((d) => JSON.stringify(d)).join('\n') + '\n')
  fs.writeFileSync(path.join(outDir, `docs-${n}.txt`), documents[n].map((d) => d.text).join('\n') + '\n')
}
console.error(`${training.length} languages; ${lengths.map((n) => `${documents[n].length} documents of ~${n}`).join(', ')}`)
