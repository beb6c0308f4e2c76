/*
 * Maps VGI symbol numbers to fixed row data through a constant table kept in ascending symbol
 * order and searched by binary search. ZnackaExistuje fills the caller's drp, description and
 * shape name from the matching row. It also merges the row's nonzero purpose-mapping ids into
 * atributyUM through AddUceloveMapovanie, which keeps each id at most once. An unknown number
 * gives false, "Error" texts and id 8000. The four-argument overload runs the same lookup with a
 * throwaway id list. The only shared data is the constant table, so calls need no particular
 * order.
 */
#include "vgi/model/vgi_symbols.h"

#include <algorithm>
#include <iterator>

namespace vgi {
namespace {

// One table row; a plain aggregate, so the whole table can be a constexpr array built at compile
// time.
struct SymbolRow {
    // The lookup key. Rows must stay strictly ascending and unique in it, because findSymbol
    // relies on lower_bound and only ever looks at the first row not below the requested number.
    int32_t symbol;
    // Copied unchanged into the caller's drp on a hit; most rows carry 0 here.
    int32_t drp;
    // Two slots filled by aggregate initialisation: {5103} leaves the second slot 0 and {} leaves
    // both 0, so one row contributes zero, one or two ids.
    int32_t ids[2]; // purpose-mapping ids; 0 marks no id
    // A UTF-16 literal because the texts carry Slovak diacritics; it is read up to its terminating
    // null by QString::fromUtf16.
    const char16_t* popis;
    // Read with QString::fromLatin1, so it must hold only single-byte Latin-1 characters; every
    // shown value is plain ASCII without diacritics.
    const char* shapePopis;
};

// In ascending order of symbol number. Symbols 39 and 313 carry the same row data; 21 and 113 are
// written as shape 1, -1 as shape 0.
constexpr SymbolRow kSymbols[] = {
    {-1, 0, {}, u"bod THM", "0-BODTHM"},
    {0, 0, {}, u"bod THM", "0-BODTHM"},
    {1, 0, {}, u"bod trig. siete", "1-BODTRIGSIETE"},
    {2, 0, {}, u"bod trig. siete pod vodou", "2-BODTRIGSIETE"},
    {3, 0, {}, u"bod nivel. siete", "3-BODNIVSIETE"},
    {4, 0, {}, u"bod tech. nivelácie", "4-BODTECHNIV"},
    {5, 0, {}, u"medzník na vl.-už. hranici", "5-MEDZNIK"},
    {21, 0, {}, u"ohradzujuci mur, spoluvlastnictvo", "1-BODTRIGSIETE"},
    {22, 0, {}, u"slučka na bode", "22-SLUCKA NA BODE"},
    {23, 0, {}, u"slučka", "23-SLUCKA"},
    {28, 3, {5103}, u"chmelnica", "28-CHMELNICA"},
    {29, 4, {5104}, u"vinica", "29-VINICA"},
    {30, 5, {5105}, u"záhrada", "30-ZAHRADA"},
    {31, 6, {5106}, u"ovocný sad", "31-OVOCNY SAD"},
    {32, 7, {5107}, u"lúka", "32-TRVALY TRAVNY PORAST"},
    {34, 10, {5110}, u"les bez rozlíšenia", "34-LES"},
    {35, 10, {5110}, u"lesná pôda s ihličnatým porastom", "35-LES"},
    {36, 10, {5110}, u"lesná pôda s listnatým porastom", "36-LES"},
    {37, 14, {5110}, u"krovie", "37-KROVIE"},
    {39, 0, {7100, 7180}, u"jednotlivý strom", "39-STROM"},
    {40, 0, {5105}, u"park, okrasná záhrada", "40-PARK"},
    {41, 14, {5113, 8020}, u"cintorín", "41-CINTORIN"},
    {42, 14, {5114, 7340}, u"neplodná pôda", "42-NEPLODNA PODA"},
    {44, 13, {}, u"nehnuteľná kultúrna pamiatka", "44-NEHNUTELNA PAMIATKA"},
    {45, 13, {5113}, u"budova murovaná, betónová..", "45-BUDOVA MUROVANA"},
    {46, 13, {}, u"budova drevená", "46-BUDOVA DREVENA"},
    {50, 13, {}, u"kostol, kaplnka, kríž", "50-KOSTOL"},
    {51, 13, {}, u"kostol, kaplnka, kríž", "51-KAPLNKA"},
    {52, 13, {}, u"synagóga", "52-SYNAGOGA"},
    {53, 13, {}, u"stred predmetu malého rozsahu", "53-STRED PREDMETU"},
    {54, 0, {}, u"predmet malého rozsahu", "54-MALY PREDMET"},
    {55, 0, {}, u"predmety malého rozsahu bez rozlíšenia", "55-MALY PREDMET"},
    {67, 0, {}, u"most, lávka, priepustok", "67-MOST"},
    {68, 0, {}, u"most, lávka, priepustok", "68-MOST"},
    {69, 0, {}, u"most, lávka, priepustok", "69-MOST"},
    {70, 0, {}, u"most, lávka, priepustok", "70-MOST"},
    {71, 0, {}, u"most, lávka, priepustok", "71-PRIEPUSTOK"},
    {72, 0, {}, u"most, lávka, priepustok", "72-PRIEPUSTOK"},
    {101, 0, {}, u"trigonometrický, polygónový bod", "101-BODTRIGSIETE"},
    {102, 0, {}, u"bod osadený podzemou značkou", "102-BODTRIGSIETE"},
    {103, 0, {}, u"bod JNS", "103-BODTRIGSIETE"},
    {104, 0, {}, u"bod technickej nivelácie", "104-BODTRIGSIETE"},
    {105, 0, {}, u"medzník, hraničný bod", "105-BODTRIGSIETE"},
    {106, 0, {}, u"profilový bod", "106-BODTRIGSIETE"},
    {108, 0, {}, u"kovový, betónový, drevený stožiar", "108-STOZIAR"},
    {109, 0, {}, u"priehradový stožiar", "109-STOZIAR"},
    {111, 0, {}, u"stožiar vysielacej stanice", "111-STOZIAR"},
    {113, 0, {}, u"bod trig. siete", "1-BODTRIGSIETE"},
    {201, 0, {}, u"elektráreň, spínacia stanica", "201-ELEKTRAREN"},
    {209, 0, {}, u"plot bez rozlíšenia", "209-BODTRIGSIETE"},
    {210, 0, {}, u"drevený plot", "210-BODTRIGSIETE"},
    {212, 0, {}, u"drôtený, kovový plot", "212-BODTRIGSIETE"},
    {214, 0, {}, u"živý plot", "214-BODTRIGSIETE"},
    {216, 0, {}, u"murovaný plot", "216-BODTRIGSIETE"},
    {226, 0, {}, u"povrchová ťažba bez rozlíšenia", "226-POVRCHOVA TAZBA"},
    {231, 0, {}, u"ústie štôly, úklonnej jamy", "231-USTIE STOLY"},
    {238, 11, {5111}, u"vodný tok", "238-VODNY TOK"},
    {239, 11, {}, u"vodná nádrž", "239-VODNA NADRZ"},
    {240, 14, {5111, 7274}, u"močiar", "240-MOCIAR"},
    {241, 14, {5111, 7274}, u"močiar priechodný", "241-MOCIAR"},
    {247, 0, {}, u"studňa, studnička", "247-STUDNA"},
    {253, 0, {}, u"vodotrysk, fontána", "253-FONTANA"},
    {260, 0, {}, u"transformátor", "260-TRANSFORMATOR"},
    {301, 0, {}, u"orná pôda", "301-BODTRIGSIETE"},
    {302, 0, {}, u"chmelnica", "302-BODTRIGSIETE"},
    {303, 0, {}, u"vinica", "303-BODTRIGSIETE"},
    {304, 0, {}, u"záhrada", "304-BODTRIGSIETE"},
    {305, 0, {}, u"ovocný sad", "305-BODTRIGSIETE"},
    {306, 0, {}, u"lúka", "306-BODTRIGSIETE"},
    {307, 0, {}, u"pasienok", "307-BODTRIGSIETE"},
    {308, 0, {}, u"lesná pôda", "308-BODTRIGSIETE"},
    {309, 0, {}, u"ihličnatý les", "309-BODTRIGSIETE"},
    {310, 0, {}, u"listnatý les", "310-BODTRIGSIETE"},
    {311, 0, {}, u"krovie", "311-BODTRIGSIETE"},
    {312, 0, {}, u"kosodrevina", "312-BODTRIGSIETE"},
    {313, 0, {7100, 7180}, u"jednotlivý strom", "313-STROM"},
    {314, 0, {}, u"park", "314-BODTRIGSIETE"},
    {315, 0, {}, u"cintorín", "315-BODTRIGSIETE"},
    {316, 0, {}, u"neplodná pôda", "316-BODTRIGSIETE"},
    {317, 0, {}, u"rákosie", "317-BODTRIGSIETE"},
    {318, 0, {}, u"kultúrna pamiatka", "318-BODTRIGSIETE"},
    {320, 0, {}, u"krík", "320-BODTRIGSIETE"},
    {321, 0, {}, u"ihličnatý strom", "321-BODTRIGSIETE"},
    {322, 0, {}, u"listnatý strom", "322-BODTRIGSIETE"},
    {323, 0, {}, u"ovocný strom", "323-BODTRIGSIETE"},
    {331, 0, {}, u"ihličnatý strom", "331-BODTRIGSIETE"},
    {332, 0, {}, u"listnatý strom", "332-BODTRIGSIETE"},
    {333, 0, {}, u"ovocný strom", "333-BODTRIGSIETE"},
    {402, 0, {}, u"budova murovaná", "402-BODTRIGSIETE"},
    {403, 0, {}, u"budova drevená", "403-BODTRIGSIETE"},
    {404, 0, {}, u"budova podchodná", "404-BODTRIGSIETE"},
    {409, 0, {}, u"kostol", "409-BODTRIGSIETE"},
    {410, 0, {}, u"synagoga", "410-BODTRIGSIETE"},
    {411, 0, {}, u"stred predmetu malého rozsahu", "411-BODTRIGSIETE"},
    {412, 0, {}, u"predmet malého rozsahu", "412-BODTRIGSIETE"},
    {413, 0, {}, u"zvonica", "413-BODTRIGSIETE"},
    {414, 0, {}, u"pomník, socha", "414-BODTRIGSIETE"},
    {415, 0, {}, u"mostná váha", "415-BODTRIGSIETE"},
    {416, 0, {}, u"výdajný stojan čerpacej stanice", "416-BODTRIGSIETE"},
    {417, 0, {}, u"vysoký komín", "417-BODTRIGSIETE"},
    {418, 0, {}, u"veterný motor", "418-BODTRIGSIETE"},
    {419, 0, {}, u"výkladná skriňa", "419-BODTRIGSIETE"},
    {422, 0, {}, u"oporný múr", "422-BODTRIGSIETE"},
    {431, 14, {}, u"dvor, ost. stav. plocha", "431-DVOR"},
    {432, 13, {5113, 7400}, u"cesta, komunikácia", "432-CESTA"},
    {433, 13, {}, u"chodník, komunikácia pre peších", "433-CHODNIK"},
    {434, 0, {}, u"slučka zmešená o 1/3", "434-SLUCKA ZMENSENA"},
    {435, 14, {5114}, u"ostatná pôda", "435-OSTATNE PLOCHY"},
    {436, 0, {}, u"transformátor na stožiari", "436-TRANSFORMATOR"},
    {438, 11, {}, u"vodný tok", "438-VODNY TOK"},
    {479, 2, {5102}, u"orná pôda", "479-ORNA PODA"},
    {488, 0, {}, u"smerová šipka k parc.číslu čiark.", "488-SIPKA CIARKOVANA"},
    {489, 0, {}, u"smerová šipka k parc.číslu", "489-SIPKA PLNA"},
    {507, 0, {}, u"začiatok a koniec elektrifikovanej trate", "507-BODTRIGSIETE"},
    {508, 0, {}, u"výhybka", "508-BODTRIGSIETE"},
    {509, 0, {}, u"spoločná výhybka", "509-BODTRIGSIETE"},
    {510, 0, {}, u"križovatková výhybka", "510-BODTRIGSIETE"},
    {511, 0, {}, u"bod odbočenia", "511-BODTRIGSIETE"},
    {512, 0, {}, u"koniec výhybky", "512-BODTRIGSIETE"},
    {513, 0, {}, u"zarážadlo", "513-BODTRIGSIETE"},
    {515, 0, {}, u"mechanické návestie", "515-BODTRIGSIETE"},
    {516, 0, {}, u"svetelné návestie", "516-BODTRIGSIETE"},
    {518, 0, {}, u"výstražné svetelné zariadenie", "518-BODTRIGSIETE"},
    {520, 0, {}, u"staničník", "520-BODTRIGSIETE"},
    {524, 0, {}, u"zastávka verejnej dopravy", "524-BODTRIGSIETE"},
    {525, 0, {}, u"svetelný signál", "525-BODTRIGSIETE"},
    {526, 0, {}, u"dopravná značka", "526-BODTRIGSIETE"},
    {527, 0, {}, u"tabuľa", "527-BODTRIGSIETE"},
    {528, 0, {}, u"výstražný maják", "528-BODTRIGSIETE"},
    {529, 0, {}, u"zvodidlo", "529-BODTRIGSIETE"},
    {530, 0, {}, u"zábradlie", "530-BODTRIGSIETE"},
    {601, 0, {}, u"betónový stĺp guľatý", "601-BODTRIGSIETE"},
    {602, 0, {}, u"stožiar priehradný (štovrcový)", "602-BODTRIGSIETE"},
    {604, 0, {}, u"vysielač", "604-BODTRIGSIETE"},
    {608, 0, {}, u"šachta štvorcová", "608-BODTRIGSIETE"},
    {609, 0, {}, u"šachta do neovereného objektu", "609-BODTRIGSIETE"},
    {610, 0, {}, u"vzdušník", "610-BODTRIGSIETE"},
    {611, 0, {}, u"vodomerná šachta", "611-BODTRIGSIETE"},
    {612, 0, {}, u"hydrant nadzemný", "612-BODTRIGSIETE"},
    {613, 0, {}, u"hydrant podzemný", "613-BODTRIGSIETE"},
    {614, 0, {}, u"uzáver vodovodný alebo plynový", "614-BODTRIGSIETE"},
    {615, 0, {}, u"voda", "615-BODTRIGSIETE"},
    {616, 0, {}, u"voda pitná", "616-BODTRIGSIETE"},
    {617, 0, {}, u"voda úžitková", "617-BODTRIGSIETE"},
    {618, 0, {}, u"vodovodný výpust", "618-BODTRIGSIETE"},
    {619, 0, {}, u"lomový bod vodovodu", "619-BODTRIGSIETE"},
    {620, 0, {}, u"kanalizačná šachta", "620-BODTRIGSIETE"},
    {621, 0, {}, u"vetracia šachta kanalizácie", "621-BODTRIGSIETE"},
    {622, 0, {}, u"oddelovač dažďa", "622-BODTRIGSIETE"},
    {623, 0, {}, u"kanalizácia", "623-BODTRIGSIETE"},
    {624, 0, {}, u"kanalizácia jednotná", "624-BODTRIGSIETE"},
    {625, 0, {}, u"odľahčovacia stoka", "625-BODTRIGSIETE"},
    {626, 0, {}, u"kanalizácia dažďová", "626-BODTRIGSIETE"},
    {627, 0, {}, u"kanalizácia splašková", "627-BODTRIGSIETE"},
    {628, 0, {}, u"kanalizácia priemyselná", "628-BODTRIGSIETE"},
    {629, 0, {}, u"kanalizácia kalová", "629-BODTRIGSIETE"},
    {630, 0, {}, u"kanalizačná vpusť", "630-BODTRIGSIETE"},
    {631, 0, {}, u"spadlisko", "631-BODTRIGSIETE"},
    {632, 0, {}, u"plyn", "632-BODTRIGSIETE"},
    {633, 0, {}, u"plyn nízkotlaký", "633-BODTRIGSIETE"},
    {634, 0, {}, u"plyn stredotlaký", "634-BODTRIGSIETE"},
    {635, 0, {}, u"plyn vysokotlaký", "635-BODTRIGSIETE"},
    {636, 0, {}, u"technický plyn", "636-BODTRIGSIETE"},
    {637, 0, {}, u"vzduch", "637-BODTRIGSIETE"},
    {638, 0, {}, u"čuchačka", "638-BODTRIGSIETE"},
    {639, 0, {}, u"kontrolný vývod", "639-BODTRIGSIETE"},
    {640, 0, {}, u"izolačný spoj", "640-BODTRIGSIETE"},
    {641, 0, {}, u"odvodňovač", "641-BODTRIGSIETE"},
    {642, 0, {}, u"distribučný regulátor", "642-BODTRIGSIETE"},
    {643, 0, {}, u"sieťový regulátor", "643-BODTRIGSIETE"},
    {644, 0, {}, u"kompenzátor", "644-BODTRIGSIETE"},
    {645, 0, {}, u"odfukovacia rúra", "645-BODTRIGSIETE"},
    {646, 0, {}, u"redukcia", "646-BODTRIGSIETE"},
    {647, 0, {}, u"armatúrna šachta", "647-BODTRIGSIETE"},
    {648, 0, {}, u"šachta s uzáverom", "648-BODTRIGSIETE"},
    {649, 0, {}, u"ochoz jednostranný", "649-BODTRIGSIETE"},
    {650, 0, {}, u"ochoz obojstranný", "650-BODTRIGSIETE"},
    {651, 0, {}, u"teplovod", "651-BODTRIGSIETE"},
    {652, 0, {}, u"primárny teplovod", "652-BODTRIGSIETE"},
    {653, 0, {}, u"primárny horúcovod", "653-BODTRIGSIETE"},
    {654, 0, {}, u"primárny parovod", "654-BODTRIGSIETE"},
    {655, 0, {}, u"sekundárny rozvod", "655-BODTRIGSIETE"},
    {656, 0, {}, u"vonkajšie svietidlo na stožiari", "656-BODTRIGSIETE"},
    {657, 0, {}, u"svietidlo slávnostného osvetlenia na stožiari", "657-BODTRIGSIETE"},
    {658, 0, {}, u"slávnostné svietidlo na sokli", "658-BODTRIGSIETE"},
    {659, 0, {}, u"silnoprúd", "659-BODTRIGSIETE"},
    {660, 0, {}, u"silnoprúd NN", "660-BODTRIGSIETE"},
    {661, 0, {}, u"silnoprúd VN", "661-BODTRIGSIETE"},
    {662, 0, {}, u"silnoprúd VVN", "662-BODTRIGSIETE"},
    {663, 0, {}, u"ochranné vedenie", "663-BODTRIGSIETE"},
    {664, 0, {}, u"kábelová spojka", "664-BODTRIGSIETE"},
    {665, 0, {}, u"elektráreň", "665-BODTRIGSIETE"},
    {666, 0, {}, u"rozdeľovacia skriňa vonkaj.ieho sil.vedenia", "666-BODTRIGSIETE"},
    {667, 0, {}, u"transformačná stanica", "667-BODTRIGSIETE"},
    {668, 0, {}, u"deliaci bod VO", "668-BODTRIGSIETE"},
    {669, 0, {}, u"zapínací bod VO", "669-BODTRIGSIETE"},
    {670, 0, {}, u"telefón", "670-BODTRIGSIETE"},
    {671, 0, {}, u"požiarna ochrana", "671-BODTRIGSIETE"},
    {672, 0, {}, u"hodiny", "672-BODTRIGSIETE"},
    {673, 0, {}, u"anténa", "673-BODTRIGSIETE"},
    {674, 0, {}, u"pošta", "674-BODTRIGSIETE"},
    {675, 0, {}, u"telefón", "675-BODTRIGSIETE"},
    {676, 0, {}, u"hlásič PO", "676-BODTRIGSIETE"},
    {677, 0, {}, u"hlásič VB", "677-BODTRIGSIETE"},
    {678, 0, {}, u"hodiny", "678-BODTRIGSIETE"},
    {679, 0, {}, u"rozhlas", "679-BODTRIGSIETE"},
    {680, 0, {}, u"produktovod", "680-BODTRIGSIETE"},
    {681, 0, {}, u"potrubie", "681-BODTRIGSIETE"},
    {682, 0, {}, u"kolektor", "682-BODTRIGSIETE"},
    {683, 0, {}, u"redukčná šachta", "683-BODTRIGSIETE"},
    {684, 0, {}, u"rozvod kábelovej televízie", "684-BODTRIGSIETE"},
    {691, 0, {}, u"drevený stĺp", "691-BODTRIGSIETE"},
    {692, 0, {}, u"betónový stĺp", "692-BODTRIGSIETE"},
    {693, 0, {}, u"kovový stĺp trakčný", "693-BODTRIGSIETE"},
    {694, 0, {}, u"betónový stĺp trakčný", "694-BODTRIGSIETE"},
    {695, 0, {}, u"rozdeľovacia skriňa malá", "695-BODTRIGSIETE"},
    {696, 0, {}, u"voda požiarná", "696-BODTRIGSIETE"},
    {697, 0, {}, u"voda technológická", "697-BODTRIGSIETE"},
    {701, 0, {}, u"povrchová baňa", "701-BODTRIGSIETE"},
    {702, 0, {}, u"ťažba zemín", "702-BODTRIGSIETE"},
    {703, 0, {}, u"rašelinisko", "703-BODTRIGSIETE"},
    {704, 0, {}, u"lom", "704-BODTRIGSIETE"},
    {705, 0, {}, u"jama", "705-BODTRIGSIETE"},
    {706, 0, {}, u"štôlňa", "706-BODTRIGSIETE"},
    {707, 0, {}, u"prieskumná šachta", "707-BODTRIGSIETE"},
    {708, 0, {}, u"vrt", "708-BODTRIGSIETE"},
    {709, 0, {}, u"sonda vrtaná", "709-BODTRIGSIETE"},
    {710, 0, {}, u"sonda kopaná", "710-BODTRIGSIETE"},
    {801, 0, {}, u"prameň", "801-BODTRIGSIETE"},
    {802, 0, {}, u"vodný tok", "802-BODTRIGSIETE"},
    {803, 0, {}, u"vodná plocha", "803-BODTRIGSIETE"},
    {804, 0, {}, u"močiar", "804-BODTRIGSIETE"},
    {805, 0, {}, u"močiar priechodný", "805-BODTRIGSIETE"},
    {806, 0, {}, u"močiar nepriechodný", "806-BODTRIGSIETE"},
    {807, 0, {}, u"stoka", "807-BODTRIGSIETE"},
    {808, 0, {}, u"hrádza", "808-BODTRIGSIETE"},
    {809, 0, {}, u"vodomer", "809-BODTRIGSIETE"},
    {810, 0, {}, u"limnigraf", "810-BODTRIGSIETE"},
    {811, 0, {}, u"studňa", "811-BODTRIGSIETE"},
    {812, 0, {}, u"zberná studňa", "812-BODTRIGSIETE"},
    {813, 0, {}, u"vodojem", "813-BODTRIGSIETE"},
    {814, 0, {}, u"plavebná signalizácia", "814-BODTRIGSIETE"},
    {815, 0, {}, u"signalizačné svetlo", "815-BODTRIGSIETE"},
    {816, 0, {}, u"prístav", "816-BODTRIGSIETE"},
    {817, 0, {}, u"fontána", "817-BODTRIGSIETE"},
    {818, 0, {}, u"odkalovacia nádrž", "818-BODTRIGSIETE"},
    {832, 0, {}, u"uzáver plynovodu", "832-BODTRIGSIETE"},
    {833, 0, {}, u"ochranná tyč značky", "833-BODTRIGSIETE"},
    {915, 0, {}, u"výška 1. nadzemného podlažia", "915-BODTRIGSIETE"},
    {916, 0, {}, u"výška vodorovnej hrany", "916-BODTRIGSIETE"},
    {918, 0, {}, u"jaskyňa", "918-BODTRIGSIETE"},
    {919, 0, {}, u"skaly", "919-BODTRIGSIETE"},
    {63601, 0, {}, u"technický plyn acetylén", "63601-BODTRIGSIETE"},
    {63602, 0, {}, u"technický plyn kyslík", "63602-BODTRIGSIETE"},
    {63603, 0, {}, u"technický plyn dusík", "63603-BODTRIGSIETE"},
    {63604, 0, {}, u"technický plyn CO2", "63604-BODTRIGSIETE"},
    {66001, 0, {}, u"silnoprúd VO", "66001-BODTRIGSIETE"},
};

// Binary search with a comparator between a row and a bare number. For 24, lower_bound stops on
// the row for 28, whose symbol differs, so the result is nullptr. For -1 it returns the first row.
// A hit points into the static table and stays valid for the whole program.
const SymbolRow* findSymbol(int32_t zSymbol) {
    const auto it = std::lower_bound(std::begin(kSymbols), std::end(kSymbols), zSymbol,
                                     [](const SymbolRow& row, int32_t s) { return row.symbol < s; });
    // The end test comes first so that numbers above the last row (66001) are never dereferenced
    // past the array.
    if (it == std::end(kSymbols) || it->symbol != zSymbol)
        return nullptr;
    return it;
}

} // namespace

// Linear search, so each add costs time in proportion to the list length. New ids go to the end,
// keeping first-insertion order. Entries already in the list are left as they are.
void AddUceloveMapovanie(TVastorObjektAtributyUMdata& atributyUM, int32_t atribut) {
    if (std::find(atributyUM.begin(), atributyUM.end(), atribut) == atributyUM.end())
        atributyUM.push_back(atribut);
}

// cislo1 is added before cislo2; when the two are equal, only one entry appears.
void AddUceloveMapovanie(TVastorObjektAtributyUMdata& atributyUM, int32_t cislo1, int32_t cislo2) {
    AddUceloveMapovanie(atributyUM, cislo1);
    AddUceloveMapovanie(atributyUM, cislo2);
}

// Both texts are cleared first, so they are always overwritten. drp is written only on a hit. Ids
// are appended to whatever atributyUM already holds and never replace it.
bool ZnackaExistuje(int32_t zSymbol, int32_t& drp, QString& Popis, QString& ShapePopis,
                    TVastorObjektAtributyUMdata& atributyUM) {
    Popis.clear();
    ShapePopis.clear();
    const SymbolRow* row = findSymbol(zSymbol);
    if (!row) {
        // Repeated misses still leave a single 8000, because the add skips duplicates. Example:
        // zSymbol 24 gives false, Popis "Error" and ShapePopis "24-Error".
        AddUceloveMapovanie(atributyUM, 8000);
        Popis = QStringLiteral("Error");
        ShapePopis = QString::number(zSymbol) + QLatin1String("-Error");
        return false;
    }
    drp = row->drp;
    // Zero slots are skipped. Symbol 41 appends 5113 and then 8020; symbol 28 appends only 5103;
    // symbol 0 appends nothing.
    for (int32_t id : row->ids) {
        if (id != 0)
            AddUceloveMapovanie(atributyUM, id);
    }
    Popis = QString::fromUtf16(row->popis);
    ShapePopis = QString::fromLatin1(row->shapePopis);
    return true;
}

// The id list is a local that is discarded, so the duplicate-checking merge still runs but its
// result is thrown away.
bool ZnackaExistuje(int32_t zSymbol, int32_t& drp, QString& Popis, QString& ShapePopis) {
    TVastorObjektAtributyUMdata ids;
    return ZnackaExistuje(zSymbol, drp, Popis, ShapePopis, ids);
}

// std::size counts table rows at compile time, so the count follows any row that is added or
// removed.
int symbolTableSize() {
    return int(std::size(kSymbols));
}

} // namespace vgi
