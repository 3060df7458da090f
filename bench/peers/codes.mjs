// ISO 639-1 and macrolanguage codes that the peers answer, as the ISO 639-3
// codes of the shipped modules.
export const toIso3 = {
  en: 'eng', zh: 'cmn', hi: 'hin', es: 'spa', fr: 'fra', ar: 'arb', bn: 'ben', pt: 'por', ru: 'rus', ur: 'urd',
  id: 'ind', de: 'deu', ja: 'jpn', mr: 'mar', te: 'tel', tr: 'tur', ta: 'tam', vi: 'vie', ko: 'kor', it: 'ita',
  ha: 'hau', th: 'tha', gu: 'guj', pl: 'pol', uk: 'ukr', fa: 'pes', kn: 'kan', ml: 'mal', my: 'mya', pa: 'pan',
  sw: 'swh', uz: 'uzn', am: 'amh', yo: 'yor', nl: 'nld', ro: 'ron', hu: 'hun', el: 'ell', cs: 'ces', sv: 'swe',
  bg: 'bul', da: 'dan', fi: 'fin', sk: 'slk', he: 'heb', iw: 'heb', ca: 'cat', zu: 'zul', tl: 'tgl', fil: 'tgl',
  ne: 'npi', km: 'khm', si: 'sin',
  zho: 'cmn', ara: 'arb', fas: 'pes', swa: 'swh', uzb: 'uzn', nep: 'npi', msa: 'zlm', pan: 'pan', pnb: 'pan',
}
export const normalise = (code) => toIso3[code] || code
