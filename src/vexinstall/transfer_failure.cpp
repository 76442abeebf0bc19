/*
 * Sorts a refused package: a write error text means Ecriture, no text means Signature.
 */
#include "vexinstall/transfer_failure.h"

#include "vexinstall/package_file.h"

namespace vex::vexinstall {

EchecTransfert genreRefus(const PackageFile& file)
{
    return file.errorText().isEmpty() ? EchecTransfert::Signature : EchecTransfert::Ecriture;
}

} // namespace vex::vexinstall
