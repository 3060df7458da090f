/*
 * Looks up the member languages of a macrolanguage in a constant table, by either its three-letter
 * or two-letter code. The table holds string views into literals, so it needs no allocation at
 * start-up. Lookup is a linear scan over the table, and each matching entry's space-separated
 * member list is split into separate views. The returned views point into those literals and stay
 * valid for the life of the program, although the vector that holds them is built anew on each
 * call.
 */
#include "Macrolanguages.h"

#include <array>

namespace corvala::language {

namespace {

// All three fields view string literals, which lets the table be constexpr.
struct Macrolanguage {
  std::string_view iso6393;
  std::string_view iso6391;  // "" when there is none
  std::string_view members;  // ISO 639-3 codes, space-separated
};

// From the ISO 639-3 macrolanguage mappings, limited to members with a
// written tradition that a module could be built for.
constexpr std::array kMacrolanguages{
    Macrolanguage{"aka", "ak", "fat twi"},
    Macrolanguage{"ara", "ar", "arb ary arz apc ajp acm afb aeb ayl acq ars apd abv shu ayp ssh pga"},
    Macrolanguage{"aym", "ay", "ayr ayc"},
    Macrolanguage{"aze", "az", "azj azb"},
    Macrolanguage{"bal", "", "bgp bcc bgn"},
    Macrolanguage{"bik", "", "bcl bto cts fbl lbl rbl ubl"},
    Macrolanguage{"bnc", "", "ebk lbk obk rbk vbk"},
    Macrolanguage{"bua", "", "bxr bxm bxu"},
    Macrolanguage{"chm", "", "mhr mrj"},
    Macrolanguage{"cre", "cr", "crk cwd csw crm crl crj crg"},
    Macrolanguage{"del", "", "umu unm"},
    Macrolanguage{"den", "", "xsl scs"},
    Macrolanguage{"din", "", "dip dik dib dks diw"},
    Macrolanguage{"doi", "", "dgo xnr"},
    Macrolanguage{"est", "et", "ekk vro"},
    Macrolanguage{"fas", "fa", "pes prs"},
    Macrolanguage{"ful", "ff", "fuv fuf fub fuc fue fuh fui fuq ffm"},
    Macrolanguage{"gba", "", "gbp gbq gmm gso gya"},
    Macrolanguage{"gon", "", "gno esg wsg"},
    Macrolanguage{"grb", "", "grj gec gry gbo"},
    Macrolanguage{"grn", "gn", "gug gui gun nhd gnw"},
    Macrolanguage{"hai", "", "hdn hax"},
    Macrolanguage{"hbs", "sh", "srp hrv bos cnr"},
    Macrolanguage{"hmn", "", "hmn mww hnj hmv cqd"},
    Macrolanguage{"iku", "iu", "ike ikt"},
    Macrolanguage{"ipk", "ik", "esi esk"},
    Macrolanguage{"jrb", "", "ajt aju jye yhd yud"},
    Macrolanguage{"kau", "kr", "knc kby krt"},
    Macrolanguage{"kln", "", "sgc pko niq spy tec tuy enb"},
    Macrolanguage{"kok", "", "gom knn"},
    Macrolanguage{"kom", "kv", "kpv koi"},
    Macrolanguage{"kon", "kg", "kng kwy ldi"},
    Macrolanguage{"kpe", "", "gkp xpe"},
    Macrolanguage{"kur", "ku", "kmr ckb sdh"},
    Macrolanguage{"lah", "", "pnb skr hnd"},
    Macrolanguage{"lav", "lv", "lvs ltg"},
    Macrolanguage{"luy", "", "bxk lsm lto lwg nle lrm lko ida lks lri lts rag nyd"},
    Macrolanguage{"man", "", "emk mnk mku msc mwk"},
    Macrolanguage{"mlg", "mg", "plt bhr msh tdx txy xmv bmm skg tkg"},
    Macrolanguage{"mon", "mn", "khk mvf"},
    Macrolanguage{"msa", "ms", "zsm zlm ind min bjn mfa mly meo jax xmm abs pmy max btj kxd"},
    Macrolanguage{"mwr", "", "dhd mve rwr wry"},
    Macrolanguage{"nep", "ne", "npi dty"},
    Macrolanguage{"nor", "no", "nob nno"},
    Macrolanguage{"oji", "oj", "ojg ojb ojc ojs ojw otw ciw"},
    Macrolanguage{"orm", "om", "gaz hae orc gax"},
    Macrolanguage{"ori", "or", "ory spv"},
    Macrolanguage{"pus", "ps", "pbu pst pbt"},
    Macrolanguage{"que", "qu", "quz quy qug qub qvi qwh qvn qxn qvc qxu cqu quh qul qvh"},
    Macrolanguage{"raj", "", "bgq gda gju hoj mup wbr"},
    Macrolanguage{"rom", "", "rmy rmn rmc rmf rml rmo rmw"},
    Macrolanguage{"sqi", "sq", "als aln aae aat"},
    Macrolanguage{"srd", "sc", "src sdc sdn sro"},
    Macrolanguage{"swa", "sw", "swh swc"},
    Macrolanguage{"syr", "", "aii cld"},
    Macrolanguage{"tmh", "", "thv taq ttq thz"},
    Macrolanguage{"uzb", "uz", "uzn uzs"},
    Macrolanguage{"yid", "yi", "ydd yih"},
    Macrolanguage{"zap", "", "zai zae zaw zpo zpq zab zaa zad zam zao zas zsr ztu zty zyb"},
    Macrolanguage{"zha", "za", "zch zeh zgb zgm zgn zhd zhn zlj zln zlq zqe zyb zyg zyj zyn zzj ccx ccy"},
    Macrolanguage{"zho", "zh", "cmn yue wuu hak nan gan hsn cdo cjy cpx czh czo mnp lzh"},
    Macrolanguage{"zza", "", "diq kiu"},
};

}  // namespace

std::vector<std::string_view> MacrolanguageMembers(std::string_view code) {
  std::vector<std::string_view> members;
  // Without this check an empty code would equal the empty two-letter code of entries such as
  // "bal" and return their members.
  if (code.empty()) return members;
  for (const Macrolanguage& macro : kMacrolanguages) {
    // The scan does not stop at a match, so the members of every matching entry are appended, in
    // table order.
    if (code != macro.iso6393 && code != macro.iso6391) continue;
    std::string_view rest = macro.members;
    while (!rest.empty()) {
      // Splitting "ekk vro": the space at 3 gives "ekk" and leaves "vro"; then find gives npos,
      // substr(0, npos) takes all of "vro", and rest becomes empty, ending the loop.
      const std::size_t space = rest.find(' ');
      members.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  // The views point into static literals, so callers may keep them without copying.
  return members;
}

}  // namespace corvala::language
