#!/usr/bin/env python3
"""Relay throughput and memory of the shell, printed.

Runs the real program under its own Xvfb with a scripted server that writes
LINES short lines to its standard error, and times until every relayed line has
reached the shell's standard error. The same lines go through a plain per-line
relay (`sed -u 's/^/[poste] /'`) in the same run. Then a server writes
GIGABYTES of output and the shell's resident memory is sampled as it flows.

Usage: bench/relais/relais.py BUILD_DIR [LINES] [GIGABYTES]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

GENERATEUR = r'''#!/usr/bin/env python3
import os, sys
n = int(os.environ["RELAIS_LIGNES"])
ligne = b"migration appliquee: 0123456789\n"
bloc = ligne * 1000
for _ in range(n // 1000):
    sys.stderr.buffer.write(bloc)
sys.stderr.buffer.flush()
sys.stdin.read()
'''

INONDATION = r'''#!/usr/bin/env python3
import os, sys
octets = int(float(os.environ["RELAIS_OCTETS"]))
bloc = (b"x" * 99 + b"\n") * 10000
ecrits = 0
while ecrits < octets:
    sys.stderr.buffer.write(bloc)
    ecrits += len(bloc)
sys.stderr.buffer.flush()
sys.stdin.read()
'''


def demarrer_xvfb():
    lecture, ecriture = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1920x1080x24",
                             "-nolisten", "tcp"], pass_fds=(ecriture,), stderr=subprocess.DEVNULL)
    os.close(ecriture)
    with os.fdopen(lecture) as f:
        numero = f.readline().strip()
    return xvfb, ":" + numero


def disposition(build, dossier, script):
    shutil.copy2(os.path.join(build, "app", "coquille"), dossier)
    os.makedirs(os.path.join(dossier, "binaires"))
    serveur = os.path.join(dossier, "binaires", "tavro-poste.exe")
    with open(serveur, "w") as f:
        f.write(script)
    os.chmod(serveur, 0o755)
    return os.path.join(dossier, "coquille")


def environnement(dossier, affichage, **extra):
    env = dict(os.environ, DISPLAY=affichage, HOME=dossier,
               XDG_DATA_HOME=os.path.join(dossier, "data"),
               XDG_CACHE_HOME=os.path.join(dossier, "cache"),
               XDG_CONFIG_HOME=os.path.join(dossier, "config"))
    env.update({k: str(v) for k, v in extra.items()})
    return env


def chronometrer_lignes(flux, attendues, prefixe=b"[poste] "):
    """Seconds from the first relayed line to the last, start-up left out."""
    vues = 0
    debut = None
    for ligne in flux:
        if ligne.startswith(prefixe):
            debut = debut or time.monotonic()
            vues += 1
            if vues == attendues:
                break
    return time.monotonic() - debut


def par_la_coquille(build, affichage, lignes):
    with tempfile.TemporaryDirectory() as dossier:
        programme = disposition(build, dossier, GENERATEUR)
        coquille = subprocess.Popen([programme], stderr=subprocess.PIPE,
                                    env=environnement(dossier, affichage, RELAIS_LIGNES=lignes))
        duree = chronometrer_lignes(coquille.stderr, lignes)
        coquille.kill()
        coquille.wait()
        return duree


def par_sed(lignes):
    with tempfile.TemporaryDirectory() as dossier:
        script = os.path.join(dossier, "gen.py")
        with open(script, "w") as f:
            f.write(GENERATEUR)
        commande = f"python3 {script} 2>&1 >/dev/null </dev/null | sed -u 's/^/[poste] /'"
        sed = subprocess.Popen(["sh", "-c", commande], stdout=subprocess.PIPE,
                               env=dict(os.environ, RELAIS_LIGNES=str(lignes)))
        duree = chronometrer_lignes(sed.stdout, lignes)
        sed.wait()
        return duree


def rss_ko(pid):
    with open(f"/proc/{pid}/status") as f:
        for ligne in f:
            if ligne.startswith("VmRSS:"):
                return int(ligne.split()[1])
    return 0


def memoire_inondation(build, affichage, gigaoctets):
    with tempfile.TemporaryDirectory() as dossier:
        programme = disposition(build, dossier, INONDATION)
        octets = int(gigaoctets * 1e9)
        coquille = subprocess.Popen([programme], stderr=subprocess.PIPE,
                                    env=environnement(dossier, affichage, RELAIS_OCTETS=octets))
        mesures = []
        recus = 0
        prochain = 0
        for ligne in coquille.stderr:
            recus += len(ligne) - len(b"[poste] ") if ligne.startswith(b"[poste] ") else 0
            if recus >= prochain:
                mesures.append((recus, rss_ko(coquille.pid)))
                prochain += octets // 10
            if recus >= octets:
                break
        coquille.kill()
        coquille.wait()
        return mesures


def main():
    build = sys.argv[1]
    lignes = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    gigaoctets = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    xvfb, affichage = demarrer_xvfb()
    try:
        t_coquille = par_la_coquille(build, affichage, lignes)
        t_sed = par_sed(lignes)
        print(f"relay of {lignes} lines: shell {t_coquille:.2f} s, sed -u {t_sed:.2f} s, "
              f"ratio sed/shell {t_sed / t_coquille:.2f} (goal >= 1.0)")
        print(f"resident memory of the shell while the server writes {gigaoctets:g} GB:")
        for recus, rss in memoire_inondation(build, affichage, gigaoctets):
            print(f"  after {recus / 1e6:8.0f} MB relayed: {rss / 1024:7.1f} MB")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
