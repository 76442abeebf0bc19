// Set operations on large lists, and text operations on a 10 MB text (the text comes from the
// file named by STRTOOLKIT_TEXT, written by compare_perl.py, else is built here the same way).
#include "strtoolkit/uStrUtil.h"

#include <QFile>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace strtoolkit;

namespace {

// Texts "item<n>" with a third of each list shared with the other one and some repetitions.
IStringList MakeList(qsizetype ACount, qsizetype AnOffset, bool AIndexed = false)
{
    // AIndexed is passed straight to MakeStringList; only the searched list in BM_ContainsLoop
    // uses true.
    IStringList List = MakeStringList(AIndexed);
    for (qsizetype I = 0; I < ACount; ++I)
        List->Add(u"item"_s + QString::number((I * 7 + AnOffset) % (ACount + ACount / 3)));
    return List;
}

// The item-by-item rule of Minus, for comparison.
IStringList NaiveMinus(const IStringList& ALeft, const IStringList& ARight)
{
    // Copies ALeft, then calls Delete once for each item of ARight. It is registered at 10000
    // items, a tenth of the other set operations.
    IStringList Result = ALeft->Copy();
    for (const IString& Item : ARight)
        Result->Delete(Item->GetVal(), false);
    return Result;
}

// Both lists are built once, outside the timed loop. Codes 0 to 3 pass true, code 4 passes false,
// and any other code runs NaiveMinus.
void SetOperation(benchmark::State& State, int AnOperation)
{
    const qsizetype Count = State.range(0);
    const IStringList Left = MakeList(Count, 0);
    const IStringList Right = MakeList(Count, Count / 2);
    for (auto _ : State) {
        IStringList Result;
        switch (AnOperation) {
        case 0: Result = Left->Minus(Right, true); break;
        case 1: Result = Left->Union(Right, true); break;
        case 2: Result = Left->Intersection(Right, true); break;
        case 3: Result = Left->Delta(Right, true); break;
        case 4: Result = Left->Minus(Right, false); break;
        default: Result = NaiveMinus(Left, Right); break;
        }
        // Reading the count keeps the result in use, so the timed call is not dropped.
        benchmark::DoNotOptimize(Result->GetCount());
    }
}

void BM_Minus(benchmark::State& S)
{
    SetOperation(S, 0);
}
void BM_Union(benchmark::State& S)
{
    SetOperation(S, 1);
}
void BM_Intersection(benchmark::State& S)
{
    SetOperation(S, 2);
}
void BM_Delta(benchmark::State& S)
{
    SetOperation(S, 3);
}
void BM_MinusCaseInsensitive(benchmark::State& S)
{
    SetOperation(S, 4);
}
void BM_NaiveMinus(benchmark::State& S)
{
    SetOperation(S, 5);
}

// Arg sets the list size that State.range(0) returns.
BENCHMARK(BM_Minus)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersection)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delta)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinusCaseInsensitive)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveMinus)->Arg(10000)->Unit(benchmark::kMillisecond);

// A fresh indexed list is made on each iteration, so its creation is timed along with the adds.
void BM_AddIfNotExistsLoop(benchmark::State& State)
{
    const IStringList Source = MakeList(State.range(0), 0);
    for (auto _ : State) {
        const IStringList List = MakeStringList(true);
        for (const IString& Item : Source)
            List->AddIfNotExists(Item->GetVal(), true);
        benchmark::DoNotOptimize(List->GetCount());
    }
}
BENCHMARK(BM_AddIfNotExistsLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ContainsLoop(benchmark::State& State)
{
    const IStringList List = MakeList(State.range(0), 0, true);
    // Probes use an offset of half the count, so only part of them are found in List.
    const IStringList Probes = MakeList(State.range(0), State.range(0) / 2);
    for (auto _ : State) {
        qsizetype Found = 0;
        for (const IString& Probe : Probes)
            Found += List->Contains(Probe->GetVal()) ? 1 : 0;
        benchmark::DoNotOptimize(Found);
    }
}
BENCHMARK(BM_ContainsLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- Text operations

const QString& Text()
{
    // The static local is built on the first call and shared by all text benchmarks. The file is
    // used when the variable is set and the file opens, otherwise the text is generated.
    static const QString Value = [] {
        const QByteArray Path = qgetenv("STRTOOLKIT_TEXT");
        if (!Path.isEmpty()) {
            QFile File(QString::fromLocal8Bit(Path));
            if (File.open(QIODevice::ReadOnly))
                return QString::fromUtf8(File.readAll());
        }
        // Same generator as compare_perl.py.
        QString Built;
        const QString Words[] = { u"lycée"_s, u"collège"_s, u"emploi"_s, u"du"_s, u"temps"_s,
            u"salle"_s, u"professeur"_s, u"classe"_s, u"groupe"_s, u"cours"_s };
        // Stops at 10,000,000 UTF-16 units. I = 1 writes "collège classe 1;", and a newline
        // follows every eighth record (I = 7, 15, ...).
        for (int I = 0; Built.size() < 10'000'000; ++I) {
            Built += Words[I % 10] + u' ' + Words[(I * 7) % 10] + u' ' + QString::number(I % 997)
                + u';';
            if (I % 8 == 7)
                Built += u'\n';
        }
        return Built;
    }();
    return Value;
}

// ReplaceAll changes S in place, so each iteration copies the text first, and that copy is timed
// too.
void BM_TextReplaceAll(benchmark::State& State)
{
    for (auto _ : State) {
        const IString S = MakeString(Text());
        S->ReplaceAll(u"\\d+"_s, u"N"_s);
        benchmark::DoNotOptimize(S->GetLength());
    }
}
void BM_TextSplit(benchmark::State& State)
{
    const IString S = MakeString(Text());
    for (auto _ : State) {
        IStringList Result = S->Split(u";"_s);
        // Pausing keeps the destruction of the result list out of the measured time.
        State.PauseTiming();
        Result.reset();
        State.ResumeTiming();
    }
}
void BM_TextListMatch(benchmark::State& State)
{
    const IString S = MakeString(Text());
    for (auto _ : State) {
        IStringList Result = S->ListMatch(u"\\d+"_s);
        State.PauseTiming();
        Result.reset();
        State.ResumeTiming();
    }
}
void BM_TextCountSubString(benchmark::State& State)
{
    const IString S = MakeString(Text());
    for (auto _ : State)
        benchmark::DoNotOptimize(S->CountSubString(u"professeur"_s));
}
// MinTime(1.0) runs each benchmark for at least one second.
BENCHMARK(BM_TextReplaceAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TextSplit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TextListMatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TextCountSubString)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();
