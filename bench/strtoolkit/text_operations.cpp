// One text operation of the string toolkit, called several times in one fresh process, for
// compare_perl.py: the first call shows a program's cold start, the later ones a program that
// calls it again and again.
//
// Usage: strtoolkit_text_operations <ReplaceAll|Split|ListMatch|CountSubString> <file> <calls>
// Prints, per call, the CPU time of the call in seconds and a check of its result that Perl
// computes the same way (counts, and lengths in UTF-8 bytes).
#include "strtoolkit/uStrUtil.h"

#include <QFile>

#include <cstdio>
#include <ctime>
#include <string>

using namespace Qt::StringLiterals;
using namespace strtoolkit;

namespace {

double CpuSeconds()
{
    timespec Now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

// The result's check, worked out after the timing: the list is walked by text, not by object.
long long CheckOf(const IStringList& AList, bool ALengths)
{
    long long Check = AList->GetCount();
    if (ALengths)
        for (qsizetype I = 0; I < AList->GetCount(); ++I)
            Check += AList->GetString(I).toUtf8().size();
    return Check;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <operation> <file> <calls>\n", argv[0]);
        return 2;
    }
    const std::string Operation = argv[1];
    QFile File(QString::fromLocal8Bit(argv[2]));
    if (!File.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    const QString Text = QString::fromUtf8(File.readAll());
    const int Calls = std::stoi(argv[3]);
    const IString Source = MakeString(Text);
    for (int Call = 0; Call < Calls; ++Call) {
        long long Check = 0;
        double Seconds = 0;
        if (Operation == "ReplaceAll") {
            const IString Copy = MakeString(Text);
            const double Start = CpuSeconds();
            Copy->ReplaceAll(u"\\d+"_s, u"N"_s);
            Seconds = CpuSeconds() - Start;
            Check = Copy->GetVal().toUtf8().size();
        } else if (Operation == "Split" || Operation == "ListMatch") {
            const double Start = CpuSeconds();
            const IStringList Result
                = Operation == "Split" ? Source->Split(u";"_s) : Source->ListMatch(u"\\d+"_s);
            Seconds = CpuSeconds() - Start;
            Check = CheckOf(Result, Operation == "ListMatch");
        } else if (Operation == "CountSubString") {
            const double Start = CpuSeconds();
            Check = Source->CountSubString(u"professeur"_s);
            Seconds = CpuSeconds() - Start;
        } else {
            std::fprintf(stderr, "unknown operation %s\n", Operation.c_str());
            return 2;
        }
        std::printf("%.6f %lld\n", Seconds, Check);
    }
    return 0;
}
