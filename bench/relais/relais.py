#!/usr/bin/python3
"""Relay throughput and memory of the shell, printed.

Runs the real program under its own Xvfb with a scripted server that writes
LINES short lines to its standard error, and times until every relayed line has
reached the shell's standard error. The same lines go through a plain per-line
relay (`sed -u 's/^/[poste] /'`) in the same run. Then a server writes
GIGABYTES of output and the shell's resident memory is sampled as it flows.

Usage: bench/relais/relais.py BUILD_DIR [LINES] [GIGABYTES]
"""
import contextlib
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
try:
    from desktop import Xvfb
    from shell import Layout
except ImportError as manque:
    sys.exit(f"the end-to-end helpers do not load ({manque}); "
             "Debian's /usr/bin/python3 has the python3-xlib they need")

# The longest a run may take before the shell is ended and the run fails.
LIMITE_S = 600

GENERATEUR = r'''#!/usr/bin/python3
import os, sys
n = int(os.environ["RELAIS_LIGNES"])
ligne = b"migration appliquee: 0123456789\n"
bloc = ligne * 1000
for _ in range(n // 1000):
    sys.stderr.buffer.write(bloc)
sys.stderr.buffer.flush()
sys.stdin.read()
'''

INONDATION = r'''#!/usr/bin/python3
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


@contextlib.contextmanager
def coquille_lancee(build, xvfb, script, **extra):
    """The shell in its runnable layout in a temporary folder, with script as
    its server and its standard error on a pipe. It is ended when the block
    ends, or after LIMITE_S should the block still be waiting on it."""
    with tempfile.TemporaryDirectory() as dossier:
        disposition = Layout(dossier, os.path.join(build, "app", "coquille"))
        disposition.place_server(script)
        env = dict(disposition.env, DISPLAY=xvfb.name, **{k: str(v) for k, v in extra.items()})
        coquille = subprocess.Popen([str(disposition.program)], cwd=disposition.folder, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
        minuteur = threading.Timer(LIMITE_S, coquille.kill)
        minuteur.start()
        try:
            yield coquille
        finally:
            minuteur.cancel()
            coquille.kill()
            coquille.wait()
            coquille.stderr.close()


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
    if vues < attendues:
        sys.exit(f"only {vues} of {attendues} lines were relayed before the output ended")
    return time.monotonic() - debut


def par_la_coquille(build, xvfb, lignes):
    with coquille_lancee(build, xvfb, GENERATEUR, RELAIS_LIGNES=lignes) as coquille:
        return chronometrer_lignes(coquille.stderr, lignes)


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


def memoire_inondation(build, xvfb, gigaoctets):
    octets = int(gigaoctets * 1e9)
    mesures = []
    with coquille_lancee(build, xvfb, INONDATION, RELAIS_OCTETS=octets) as coquille:
        recus = 0
        prochain = 0
        for ligne in coquille.stderr:
            recus += len(ligne) - len(b"[poste] ") if ligne.startswith(b"[poste] ") else 0
            if recus >= prochain:
                mesures.append((recus, rss_ko(coquille.pid)))
                prochain += octets // 10
            if recus >= octets:
                break
    return mesures


def main():
    build = sys.argv[1]
    lignes = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    gigaoctets = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    xvfb = Xvfb()
    try:
        t_coquille = par_la_coquille(build, xvfb, lignes)
        t_sed = par_sed(lignes)
        print(f"relay of {lignes} lines: shell {t_coquille:.2f} s, sed -u {t_sed:.2f} s, "
              f"ratio sed/shell {t_sed / t_coquille:.2f} (goal >= 1.0)")
        print(f"resident memory of the shell while the server writes {gigaoctets:g} GB:")
        for recus, rss in memoire_inondation(build, xvfb, gigaoctets):
            print(f"  after {recus / 1e6:8.0f} MB relayed: {rss / 1024:7.1f} MB")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
