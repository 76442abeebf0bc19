# Sourced by run_copy_plan_bench.sh, for itself and for the commands it times.

# empty OUT: an empty destination, R (the relocation root) and D (the installation folder).
empty() {
    chmod -R u+w "$1" 2>/dev/null || true
    rm -rf "$1"
    mkdir -p "$1/R/usr/local/lib" "$1/R/var/lib/vexcd" "$1/D"
}

# cp_plan MEDIA OUT: cp -r of what the copy plan copies, into the same places.
cp_plan() {
    m=$1
    S=$2/R/usr/local/lib
    D=$2/D
    cp -r "$m/ishield/CHRr/22/." "$D/" && cp -r "$m/commun/DX/." "$S/" &&
        cp -r "$m/commun/DX/." "$D/" && mkdir -p "$D/dll" && cp -r "$m/commun/DX/." "$D/dll/" &&
        cp -r "$m/ishield/CHRr/client/." "$D/" && cp -r "$m/ishield/client/." "$D/" &&
        cp -r "$m/ishield/deploi/." "$D/" && cp -r "$m/commun/_dll/." "$D/" &&
        cp "$m/commun/vexinstall.exe" "$D/" && cp "$m/wssntconfig.ini" "$D/"
}
