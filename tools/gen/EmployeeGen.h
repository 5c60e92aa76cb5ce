#pragma once
// Fictional employees for trying and measuring the system: Ukrainian names, birth and hire dates,
// subdivisions with their groups, positions (coded by the classifier of occupations),
// appointments and children, lines of work, pensions, disability, the basis of a dismissal and
// military registration. The same count and seed always give the same people, on every machine
// (the generator has its own random numbers). The demo database, the benchmarks and the
// screenshots all take their people from here.

#include "Dates.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <iterator>
#include <vector>

struct TGenSubdivision {
    int Code = 0; // PODR.KODP
    QString Name; // PODR.NAIPODR
};

struct TGenGroup {
    int Subdivision = 0; // PGROUP.KODP_1
    int Code = 0;        // PGROUP.KODG: the subdivision's digits, then the group's number
    QString Name;        // PGROUP.NAIGR
};

struct TGenPosition {
    QString Code; // PROF.CODPROF: the position's code in the classifier of occupations
    QString Name; // PROF.NAMPROF
};

struct TGenChild {
    QString Name; // KIDS.KID_NAME: name and patronymic
    QString Sex;  // "Ч" or "Ж"
    TDateTime BirthDate = 0;
};

struct TGenAppointment {
    TDateTime Date = 0; // NAZN.NAZ_DATE
    int Subdivision = 0;
    QString Position;
    QString Rank;      // NAZN.ROZ
    QString Category;  // NAZN.KAT: a short category code
    double Salary = 0; // NAZN.OKLAD, two decimals
    QString OrderNo;   // NAZN.NAK_N
    TDateTime OrderDate = 0;
};

// Military registration (the card's "Військ.облік" tab). Texts are spelt as the card's lists.
struct TGenMilitary {
    int Registration = 2;   // V_UCHET: 0 liable for service, 1 struck off, 2 not liable
    bool Conscript = false; // V_PRIZ: of call-up age, not yet served (and so not liable)
    bool Officer = false;   // V_OFF
    QString Group;          // V_GROUP: "РА" or "ВМФ"
    QString Category;       // V_KAT: "1" served, "2" not
    QString Rank;           // V_ZVAN
    QString Corps;          // V_SOSTAV
    QString Specialty;      // V_SPEZ: six digits
    QString Fitness;        // V_PRIG: "строєвої" or "нестроєвої"
    QString OfficerNo;      // V_VKOM
    QString Office;         // V_ADR: the district office where the employee lives
    QString TicketNo;       // V_NOMVB
    QString Reserved;       // V_SPO: "заброньований(а)" while on special registration
    QString ReservedNo;     // V_NBLN
    TDateTime ServedFrom = 0, ServedTo = 0; // V_SLZ, V_SLPO
    QString MobOrder;                       // V_MOB: "є" with a mobilisation order
    QString Team;                           // V_NZSU
    TDateTime TicketChecked = 0;            // V_DATVB
    TDateTime OfficeChecked = 0;            // V_DATRVK
};

struct TGenEmployee {
    QString Tab;             // KADR.TAB: five digits
    QString Family;          // KADR.FAMILY
    QString Name;            // KADR.NAME
    QString Patronymic;      // KADR.PATR
    QString Sex;             // "Ч" or "Ж"
    TDateTime BirthDate = 0; // 0 for an unknown birth date (a few employees)
    QString BirthPlace;
    QString Phone;
    QString Address;
    QString Passport;
    int Subdivision = 0;
    int Group = 0; // 0: no group
    QString Position;
    QString Category; // "Керівник", "Професіонал", "Фахівець", "Тех.службовець", "Робітник"
    QString Education; // "Повна вища", "Неповна вища", "Базова вища", "Проф. тех.", ...
    QString FamilyStatus;
    TDateTime HireDate = 0;
    TDateTime DismissalDate = 0; // 0 while employed
    QString DismissalReason;
    QString DismissalBasis; // KADR.WHYWHY: the article of the labour code, as the card lists it
    double Salary = 0;
    QString Line;           // KADR.NAPR: the line of work, as the card lists it
    bool Pensioner = false; // KADR.PENS
    QString PensionKind; // KADR.PENSP: "За віком", "По інвалідності", "На пільгових умовах"
    QString DisabilityGroup;  // KADR.GRINV: "1" to "3", empty for most
    QString DisabilityTerm;   // KADR.TERMINV: the date of the next examination, dd.mm.yyyy
    QString DisabilityReason; // KADR.WHYINV
    TGenMilitary Military;
    std::vector<TGenChild> Children;
    std::vector<TGenAppointment> Appointments; // oldest first; the last is the current one
};

struct TGenDirectories {
    std::vector<TGenSubdivision> Subdivisions;
    std::vector<TGenGroup> Groups;
    std::vector<TGenPosition> Positions;
    QStringList Productions; // DEPART.NAMEDEP, at most 15 characters each
};

// splitmix64: the same sequence on every platform and compiler.
class TGenRandom {
public:
    explicit TGenRandom(uint64_t state) : State(state) {}
    // splitmix64's output function: a well-mixed 64-bit value of any 64-bit value.
    static uint64_t Mix(uint64_t z);
    uint64_t Next();
    int Uniform(int lo, int hi); // lo..hi inclusive
    bool Chance(int percent);
    TDateTime Date(TDateTime from, TDateTime to); // a whole day from..to
    // One item of an array or initializer list.
    template <typename C> const auto& Pick(const C& items) {
        return std::data(items)[Uniform(0, int(std::size(items)) - 1)];
    }

private:
    uint64_t State;
};

class TEmployeeGenerator {
public:
    // `today` bounds every date (nobody is hired or born after it).
    explicit TEmployeeGenerator(uint64_t seed = 1, TDateTime today = EncodeDate(2026, 12, 1));

    // The directories the employees refer to; the same for every seed.
    static TGenDirectories Directories();

    // `count` employees with personnel numbers 00001, 00002, ... (count <= 99999).
    std::vector<TGenEmployee> Employees(int count);

    // One more employee with the given personnel number.
    TGenEmployee Next(int number);

    // Random numbers, for callers that vary data of their own the same reproducible way.
    uint64_t NextRandom();
    int Uniform(int lo, int hi); // lo..hi inclusive

private:
    TDateTime RandomDate(TDateTime from, TDateTime to);
    QString Pick(const QStringList& list);
    // Line of work, pension, disability, basis of a dismissal and military registration. They
    // come from a random stream of the employee's own (seed and number), so the values drawn
    // from the main stream stay what they were before these facts existed.
    void AddCardFacts(TGenEmployee& e, int number, size_t position, size_t subdivision,
                      TDateTime born);

    TGenRandom Random;
    uint64_t Seed;
    TDateTime Today;
    std::vector<int> Turns; // per position: its employed holders so far
};
