<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TAutostart</name>
    <message>
        <source>Unable to read the autostart entry %1</source>
        <translation>Der Autostart-Eintrag %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Unable to write the autostart entry %1</source>
        <translation>Der Autostart-Eintrag %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to delete the autostart entry %1</source>
        <translation>Der Autostart-Eintrag %1 kann nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>TChangeNotifier</name>
    <message>
        <source>Invalid or empty path (&quot;%1&quot;) at index %2</source>
        <translation>Ungültiger oder leerer Pfad („%1“) an Position %2</translation>
    </message>
    <message>
        <source>Maximum of %1 items exceeded</source>
        <translation>Höchstzahl von %1 Einträgen überschritten</translation>
    </message>
    <message>
        <source>No more folders can be watched; raise the limit fs.inotify.max_user_watches with sysctl</source>
        <translation>Es können keine weiteren Ordner überwacht werden; erhöhen Sie die Grenze fs.inotify.max_user_watches mit sysctl</translation>
    </message>
    <message>
        <source>No more change notifiers can be made; raise the limit fs.inotify.max_user_instances with sysctl</source>
        <translation>Es können keine weiteren Änderungsmelder angelegt werden; erhöhen Sie die Grenze fs.inotify.max_user_instances mit sysctl</translation>
    </message>
</context>
<context>
    <name>TFileCopier</name>
    <message>
        <source>%1 was saved again meanwhile; nothing was replaced.</source>
        <translation>%1 wurde inzwischen erneut gespeichert; nichts wurde ersetzt.</translation>
    </message>
</context>
<context>
    <name>TFileDialog</name>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>TFolderItem</name>
    <message>
        <source>%1
This folder no longer exists. It is watched again as soon as it is back.</source>
        <translation>%1
Dieser Ordner existiert nicht mehr. Sobald er wieder da ist, wird er wieder überwacht.</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>Fehlt</translation>
    </message>
    <message>
        <source>Inside %1</source>
        <translation>Innerhalb von %1</translation>
    </message>
    <message>
        <source>Watching</source>
        <translation>Überwacht</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Counting...</source>
        <translation>Wird gezählt...</translation>
    </message>
    <message>
        <source>Watching %1</source>
        <translation>Überwacht unter %1</translation>
    </message>
    <message>
        <source>%1 (%2 on disk)</source>
        <translation>%1 (%2 auf dem Datenträger)</translation>
    </message>
    <message>
        <source>The revisions hold %1 and add %2 on disk: blocks they share count once, and blocks the files themselves hold not at all.</source>
        <translation>Die Versionen enthalten %1 und belegen zusätzlich %2 auf dem Datenträger: Blöcke, die sie teilen, zählen einmal, Blöcke der Dateien selbst gar nicht.</translation>
    </message>
    <message numerus="yes">
        <source>Network folder, checked every %n second(s)</source>
        <translation>
            <numerusform>Netzwerkordner, jede Sekunde geprüft</numerusform>
            <numerusform>Netzwerkordner, alle %n Sekunden geprüft</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Network folder, checked every %n minute(s)</source>
        <translation>
            <numerusform>Netzwerkordner, jede Minute geprüft</numerusform>
            <numerusform>Netzwerkordner, alle %n Minuten geprüft</numerusform>
        </translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>Nicht gesichert: %1</translation>
    </message>
</context>
<context>
    <name>THistory</name>
    <message>
        <source>Working copy (%1)</source>
        <translation>Arbeitskopie (%1)</translation>
    </message>
    <message>
        <source>Deleted (last seen %1)</source>
        <translation>Gelöscht (zuletzt gesehen %1)</translation>
    </message>
</context>
<context>
    <name>THistoryMount</name>
    <message>
        <source>the FUSE library refused the options</source>
        <translation>die FUSE-Bibliothek hat die Optionen abgelehnt</translation>
    </message>
    <message>
        <source>%1 cannot be mounted on (is it an empty folder of yours?)</source>
        <translation>auf %1 kann nicht eingehängt werden (ist es ein leerer Ordner von Ihnen?)</translation>
    </message>
    <message>
        <source>the mount cannot be served</source>
        <translation>die Einhängung kann nicht bedient werden</translation>
    </message>
</context>
<context>
    <name>THistoryTrash</name>
    <message>
        <source>%1 (history)</source>
        <translation>%1 (Verlauf)</translation>
    </message>
</context>
<context>
    <name>TMomentMount</name>
    <message>
        <source>FUSE is not available here (/dev/fuse cannot be opened).</source>
        <translation>FUSE ist hier nicht verfügbar (/dev/fuse lässt sich nicht öffnen).</translation>
    </message>
    <message>
        <source>fusermount3 is not installed (package fuse3).</source>
        <translation>fusermount3 ist nicht installiert (Paket fuse3).</translation>
    </message>
    <message>
        <source>tarnel-history is not installed.</source>
        <translation>tarnel-history ist nicht installiert.</translation>
    </message>
    <message>
        <source>%1 cannot be made.</source>
        <translation>%1 lässt sich nicht anlegen.</translation>
    </message>
    <message>
        <source>The moment could not be mounted.</source>
        <translation>Der Zeitpunkt ließ sich nicht einhängen.</translation>
    </message>
</context>
<context>
    <name>TPins</name>
    <message>
        <source>The pins file %1 cannot be read whole, so it is left as it is and nothing of that folder is cleaned up; mend or remove the file.</source>
        <translation>Die Datei der festgehaltenen Revisionen %1 kann nicht vollständig gelesen werden. Sie bleibt, wie sie ist, und in diesem Ordner wird nichts aufgeräumt; reparieren oder entfernen Sie die Datei.</translation>
    </message>
</context>
<context>
    <name>TProcessor</name>
    <message numerus="yes">
        <source>%n file name(s) are too long to keep revisions of; rename the file to keep them:</source>
        <translation>
            <numerusform>Ein Dateiname ist zu lang, um Versionen der Datei aufzubewahren; benennen Sie die Datei um, damit sie aufbewahrt werden:</numerusform>
            <numerusform>%n Dateinamen sind zu lang, um Versionen der Dateien aufzubewahren; benennen Sie die Dateien um, damit sie aufbewahrt werden:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TRevisionWriter</name>
    <message>
        <source>Its last-write time lies outside the years 1980 to 2107, which a revision name cannot hold.</source>
        <translation>Ihre letzte Änderungszeit liegt außerhalb der Jahre 1980 bis 2107, die ein Versionsname fassen kann.</translation>
    </message>
    <message>
        <source>Its name is too long to take a revision name; rename the file.</source>
        <translation>Ihr Name ist zu lang für einen Versionsnamen; benennen Sie die Datei um.</translation>
    </message>
</context>
<context>
    <name>TSettingsStore</name>
    <message>
        <source>Unable to read value &quot;%1&quot; of key &quot;%2&quot; in %3</source>
        <translation>Der Wert „%1“ des Schlüssels „%2“ in %3 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Unable to write value &quot;%1&quot; of key &quot;%2&quot; in %3</source>
        <translation>Der Wert „%1“ des Schlüssels „%2“ in %3 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to delete value &quot;%1&quot; of key &quot;%2&quot; in %3</source>
        <translation>Der Wert „%1“ des Schlüssels „%2“ in %3 kann nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>TTextMatcher</name>
    <message>
        <source>the regular expression takes too long on this text (%1); make it simpler</source>
        <translation>der reguläre Ausdruck braucht für diesen Text zu lange (%1); vereinfachen Sie ihn</translation>
    </message>
</context>
<context>
    <name>tarnel</name>
    <message>
        <source>Usage: tarnel [-show]
       tarnel --help | --version

Tarnel Control Center keeps a revision of every file written in the folders
you choose, in a hidden __history folder beside the file. It lives in the
notification area; one runs in each session, and starting it again shows
the running one&apos;s window.

  -show        show the window at start (also /show, in any letter case)
  -h, --help   show this help and exit
  --version    show the version and exit

Files:
  ~/.local/share/Kestrelow Software/Tarnel/folders.dat   the folder list
  ~/.config/Kestrelow Software/Tarnel.ini   the window placement
  ~/.config/autostart/tarnel.desktop   there while &quot;Start at login&quot; is on
</source>
        <translation>Aufruf: tarnel [-show]
       tarnel --help | --version

Das Tarnel-Kontrollzentrum bewahrt jede geschriebene Fassung der Dateien in den
Ordnern auf, die Sie wählen, in einem versteckten Ordner __history neben der Datei.
Es sitzt im Benachrichtigungsbereich; in jeder Sitzung läuft eines, und ein
weiterer Start zeigt das Fenster des laufenden.

  -show        das Fenster beim Start zeigen (auch /show, Groß- und Kleinschreibung egal)
  -h, --help   diese Hilfe zeigen und beenden
  --version    die Version zeigen und beenden

Dateien:
  ~/.local/share/Kestrelow Software/Tarnel/folders.dat   die Ordnerliste
  ~/.config/Kestrelow Software/Tarnel.ini   die Fensterposition
  ~/.config/autostart/tarnel.desktop   vorhanden, solange „Beim Anmelden starten“ an ist
</translation>
    </message>
</context>
<context>
    <name>tarnel-history</name>
    <message>
        <source>%1 has no revisions</source>
        <translation>%1 hat keine Versionen</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 existiert nicht</translation>
    </message>
    <message>
        <source>--color takes auto, always or never</source>
        <translation>--color erwartet auto, always oder never</translation>
    </message>
    <message>
        <source>%1 names the working copy itself</source>
        <translation>%1 bezeichnet die Arbeitskopie selbst</translation>
    </message>
    <message>
        <source>%1 exists; add --force to replace it</source>
        <translation>%1 existiert; mit --force wird es ersetzt</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) saved in %1
</source>
        <translation>
            <numerusform>%n Version in %1 gesichert
</numerusform>
            <numerusform>%n Versionen in %1 gesichert
</numerusform>
        </translation>
    </message>
    <message>
        <source>Largest histories:
</source>
        <translation>Größte Verläufe:
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history show FILE [REV]

Writes the content of revision REV of FILE (the newest without REV)
to standard output.
</source>
        <translation>Aufruf: tarnel-history show DATEI [REV]

Schreibt den Inhalt der Version REV von DATEI (ohne REV die neueste)
auf die Standardausgabe.
</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>wrong number of arguments</source>
        <translation>falsche Anzahl von Argumenten</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>unbekannter Befehl %1</translation>
    </message>
    <message>
        <source>Try &quot;tarnel-history --help&quot;.</source>
        <translation>Siehe „tarnel-history --help“.</translation>
    </message>
    <message>
        <source>Try &quot;tarnel-history %1 --help&quot;.</source>
        <translation>Siehe „tarnel-history %1 --help“.</translation>
    </message>
    <message>
        <source>%1: no such file, and no revisions of it</source>
        <translation>%1: keine solche Datei und keine Versionen davon</translation>
    </message>
    <message>
        <source>no revision &quot;%1&quot; of %2</source>
        <translation>keine Version „%1“ von %2</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Bytes)</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s), %1
</source>
        <translation>
            <numerusform>%n Version, %1
</numerusform>
            <numerusform>%n Versionen, %1
</numerusform>
        </translation>
    </message>
    <message>
        <source> (working copy)</source>
        <translation> (Arbeitskopie)</translation>
    </message>
    <message>
        <source> (deleted)</source>
        <translation> (gelöscht)</translation>
    </message>
    <message>
        <source>--date takes iso, local or relative</source>
        <translation>--date erwartet iso, local oder relative</translation>
    </message>
    <message>
        <source>%1: every revision holds the working copy&apos;s content
</source>
        <translation>%1: jede Version enthält den Inhalt der Arbeitskopie
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history diff [--color[=WHEN]] FILE [REV1 [REV2]]

Shows what changed from REV1 to REV2 as a unified diff. Without REV2
the working copy is compared; without REV1 the newest revision whose
content differs from the working copy. WHEN is auto (colour on a
terminal), always or never (the default).
</source>
        <translation>Aufruf: tarnel-history diff [--color[=WANN]] DATEI [REV1 [REV2]]

Zeigt als Unified Diff, was sich von REV1 zu REV2 geändert hat. Ohne REV2
wird mit der Arbeitskopie verglichen, ohne REV1 die neueste Version, deren
Inhalt sich von der Arbeitskopie unterscheidet. WANN ist auto (Farbe in einem
Terminal), always oder never (die Vorgabe).
</translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) ago</source>
        <translation>
            <numerusform>vor %n Jahr</numerusform>
            <numerusform>vor %n Jahren</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) ago</source>
        <translation>
            <numerusform>vor %n Monat</numerusform>
            <numerusform>vor %n Monaten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) ago</source>
        <translation>
            <numerusform>vor %n Woche</numerusform>
            <numerusform>vor %n Wochen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) ago</source>
        <translation>
            <numerusform>vor %n Tag</numerusform>
            <numerusform>vor %n Tagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s) ago</source>
        <translation>
            <numerusform>vor %n Stunde</numerusform>
            <numerusform>vor %n Stunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s) ago</source>
        <translation>
            <numerusform>vor %n Minute</numerusform>
            <numerusform>vor %n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s) ago</source>
        <translation>
            <numerusform>vor %n Sekunde</numerusform>
            <numerusform>vor %n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>in the future</source>
        <translation>in der Zukunft</translation>
    </message>
    <message>
        <source>Usage: tarnel-history restore FILE REV [--to PATH [--force]]
       tarnel-history restore FOLDER TIME [--yes | --dry-run [--json]]
                              [--remove-added] [--to DIR]

Puts revision REV back as FILE, after keeping FILE&apos;s current content
as a revision. With --to, writes the revision to PATH instead, and
replaces a file there only with --force.

Of a FOLDER, puts back every file as it was at TIME and brings back
the files deleted since, after keeping every content it replaces as a
revision; files added since stay, unless --remove-added. It tells the
plan and asks first; --yes does not ask, --dry-run only tells. It
prints the moment to restore to for undoing it. With --to, writes the
tree as it was into DIR, a new or empty folder, instead.
</source>
        <translation>Aufruf: tarnel-history restore DATEI REV [--to PFAD [--force]]
        tarnel-history restore ORDNER ZEIT [--yes | --dry-run [--json]]
                               [--remove-added] [--to VERZ]

Setzt Version REV wieder als DATEI ein, nachdem der aktuelle Inhalt von DATEI
als Version gesichert wurde. Mit --to wird die Version stattdessen nach PFAD
geschrieben; eine Datei dort wird nur mit --force ersetzt.

Bei einem ORDNER wird jede Datei auf ihren Stand zur ZEIT zurückgesetzt, und
seitdem gelöschte Dateien kommen zurück; jeder ersetzte Inhalt wird vorher als
Version gesichert. Seitdem hinzugekommene Dateien bleiben, außer mit
--remove-added. Der Plan wird gezeigt und vorher gefragt; --yes fragt nicht,
--dry-run zeigt nur. Ausgegeben wird der Zeitpunkt, mit dem sich das
Zurücksetzen rückgängig machen lässt. Mit --to wird der Baum, wie er war,
stattdessen in VERZ geschrieben, einen neuen oder leeren Ordner.
</translation>
    </message>
    <message numerus="yes">
        <source>%n added, </source>
        <translation>
            <numerusform>%n hinzugefügt, </numerusform>
            <numerusform>%n hinzugefügt, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed, </source>
        <translation>
            <numerusform>%n geändert, </numerusform>
            <numerusform>%n geändert, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted
</source>
        <translation>
            <numerusform>%n gelöscht
</numerusform>
            <numerusform>%n gelöscht
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since removed
</source>
        <translation>
            <numerusform>%n seitdem hinzugekommene Datei entfernt
</numerusform>
            <numerusform>%n seitdem hinzugekommene Dateien entfernt
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since kept
</source>
        <translation>
            <numerusform>%n seitdem hinzugekommene Datei behalten
</numerusform>
            <numerusform>%n seitdem hinzugekommene Dateien behalten
</numerusform>
        </translation>
    </message>
    <message>
        <source>  (gone at an unknown time after %1)</source>
        <translation>  (zu unbekannter Zeit nach %1 verschwunden)</translation>
    </message>
    <message>
        <source>y</source>
        <translation>j</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>Restore %1 as it was at %2? [y/N] </source>
        <translation>%1 auf den Stand vom %2 zurücksetzen? [j/N] </translation>
    </message>
    <message>
        <source>Nothing was restored.</source>
        <translation>Nichts wurde zurückgesetzt.</translation>
    </message>
    <message>
        <source>To undo: tarnel-history restore %1 &quot;%2&quot; --remove-added
</source>
        <translation>Rückgängig machen: tarnel-history restore %1 &quot;%2&quot; --remove-added
</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) put back as they were, </source>
        <translation>
            <numerusform>%n Datei auf ihren Stand zurückgesetzt, </numerusform>
            <numerusform>%n Dateien auf ihren Stand zurückgesetzt, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted file(s) brought back, </source>
        <translation>
            <numerusform>%n gelöschte Datei zurückgeholt, </numerusform>
            <numerusform>%n gelöschte Dateien zurückgeholt, </numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no moment; write it as 2026-12-16 11:40, or as date -d reads it (&quot;2 hours ago&quot;)</source>
        <translation>„%1“ ist kein Zeitpunkt; schreiben Sie ihn als 2026-12-16 11:40 oder so, wie date -d ihn liest („2 hours ago“)</translation>
    </message>
    <message>
        <source>%1 is not empty; give --to a new or empty folder</source>
        <translation>%1 ist nicht leer; geben Sie --to einen neuen oder leeren Ordner</translation>
    </message>
    <message>
        <source>  [pinned]</source>
        <translation>  [für immer]</translation>
    </message>
    <message>
        <source>%1 on disk
</source>
        <translation>%1 auf dem Datenträger
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history capture [-v] [--note TEXT] FOLDER...

Keeps a revision of every file in each FOLDER whose current version
has none yet, as the Control Center does; for cron jobs and machines
without a desktop. -v tells how many were saved. --note pins every
file&apos;s current version with the note, as pin does: before a risky
step (an upgrade, a migration) everything stays as it was.
</source>
        <translation>Aufruf: tarnel-history capture [-v] [--note TEXT] ORDNER...

Sichert eine Version jeder Datei in jedem ORDNER, deren aktueller Stand noch
keine hat, wie es das Kontrollzentrum tut; für Cron-Aufträge und Rechner ohne
Desktop. -v sagt, wie viele gesichert wurden. --note behält den aktuellen
Stand jeder Datei mit der Notiz für immer, wie pin: vor einem riskanten
Schritt (einem Upgrade, einer Migration) bleibt alles, wie es war.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history pin FILE [REV] [--note TEXT]

Keeps revision REV of FILE for ever: thinning, the size limit and
&quot;Clean up now&quot; pass it by. Without REV, or with 0, the revision that
holds the working copy&apos;s content, saved first if there is none. The
note shows in log and in the History View; pinning again replaces it.
</source>
        <translation>Aufruf: tarnel-history pin DATEI [REV] [--note TEXT]

Behält die Version REV von DATEI für immer: Ausdünnen, Größengrenze und
„Jetzt aufräumen“ lassen sie stehen. Ohne REV oder mit 0 die Version, die den
Inhalt der Arbeitskopie hält; gibt es keine, wird sie zuerst gesichert. Die
Notiz steht in log und in der Verlaufsansicht; erneutes pin ersetzt sie.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history unpin FILE REV

Lets thinning and the size limit remove revision REV of FILE again.
</source>
        <translation>Aufruf: tarnel-history unpin DATEI REV

Erlaubt dem Ausdünnen und der Größengrenze wieder, die Version REV von DATEI
zu entfernen.
</translation>
    </message>
    <message>
        <source>%1 is not pinned</source>
        <translation>%1 wird nicht für immer behalten</translation>
    </message>
    <message>
        <source>Pinned %1
</source>
        <translation>Für immer behalten: %1
</translation>
    </message>
    <message>
        <source>Unpinned %1
</source>
        <translation>Nicht mehr für immer behalten: %1
</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) pinned in %1
</source>
        <translation>
            <numerusform>%n Version in %1 für immer behalten
</numerusform>
            <numerusform>%n Versionen in %1 für immer behalten
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) hold the same bytes as the one before, %1
</source>
        <translation>
            <numerusform>%n Version gleicht in den Bytes der davor, %1
</numerusform>
            <numerusform>%n Versionen gleichen in den Bytes der davor, %1
</numerusform>
        </translation>
    </message>
    <message>
        <source>Usage: tarnel-history mount FOLDER MOUNTPOINT [--at TIME] [--foreground]

Shows the history of FOLDER read-only at MOUNTPOINT, an empty folder, so
that any program can open it: at/TIME/ is the tree as it was at TIME
(in the forms log writes, 2026-12-16T11:40 or &quot;2026-12-16 11:40:00&quot;),
and at/ lists the moments that changed something, in the two weeks up to
the newest change;
versions/PATH/ holds every version of each file, deleted ones too, named
by their moment. --at shows one moment&apos;s tree at MOUNTPOINT itself.
It runs in the background until fusermount3 -u MOUNTPOINT, or in the
foreground with --foreground until Ctrl+C. Needs FUSE (package fuse3).
</source>
        <translation>Aufruf: tarnel-history mount ORDNER EINHÄNGEPUNKT [--at ZEIT] [--foreground]

Zeigt den Verlauf von ORDNER schreibgeschützt unter EINHÄNGEPUNKT, einem leeren
Ordner, sodass jedes Programm ihn öffnen kann: at/ZEIT/ ist der Baum, wie er zur
ZEIT war (in den Formen, die log schreibt, 2026-12-16T11:40 oder
„2026-12-16 11:40:00“), und at/ listet die Zeitpunkte, die etwas geändert haben, in den zwei Wochen
bis zur neuesten Änderung; versions/PFAD/ enthält jede Version jeder Datei, auch
gelöschter, benannt nach ihrem Zeitpunkt. --at zeigt den Baum eines Zeitpunkts
direkt unter EINHÄNGEPUNKT. Läuft im Hintergrund bis fusermount3 -u
EINHÄNGEPUNKT, oder mit --foreground im Vordergrund bis Strg+C. Braucht FUSE
(Paket fuse3).
</translation>
    </message>
    <message>
        <source>%1 is not empty, or is in use</source>
        <translation>%1 ist nicht leer oder wird verwendet</translation>
    </message>
    <message>
        <source>cannot mount: %1</source>
        <translation>Einhängen nicht möglich: %1</translation>
    </message>
    <message>
        <source>Usage: tarnel-history log FILE [--date=FORM] [--json] [-S TEXT | -G REGEX]

Lists the working copy (0) and the revisions of FILE, newest first:
position, date and time, size in bytes, &quot;=&quot; where the content is
the working copy&apos;s, and the revision&apos;s name. A deleted file&apos;s row
has the time it was last seen. FORM is iso (2026-12-10 04:14:22,
local time; the default), local (as the History View writes it) or
relative (2 days ago); each is read back as a REV. --json prints
one JSON array instead (ISO 8601 local times).

With -S TEXT, only the versions where the number of times TEXT
stands in the file changed (it came or went), oldest first; -G
REGEX the same for a regular expression.
</source>
        <translation>Aufruf: tarnel-history log DATEI [--date=FORM] [--json] [-S TEXT | -G REGEX]

Listet die Arbeitskopie (0) und die Versionen von DATEI auf, die neueste zuerst:
Position, Datum und Uhrzeit, Größe in Bytes, „=“ wo der Inhalt dem der
Arbeitskopie gleicht, und den Namen der Version. Die Zeile einer gelöschten
Datei trägt die Zeit, zu der sie zuletzt gesehen wurde. FORM ist iso
(2026-12-10 04:14:22, Ortszeit; die Vorgabe), local (wie die Verlaufsansicht
schreibt) oder relative (vor 2 Tagen); jede wird als REV wieder gelesen. --json
gibt stattdessen ein JSON-Array aus (Ortszeit nach ISO 8601).

Mit -S TEXT nur die Versionen, in denen sich die Anzahl der Vorkommen von TEXT
geändert hat (er kam oder ging), die älteste zuerst; -G REGEX ebenso für einen
regulären Ausdruck.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history grep [-i] [-F | -E] [-w] [-l] [-a] [--json]
                           [--since TIME] [--until TIME] PATTERN PATH...

Searches every version under each PATH (a folder&apos;s files, deleted ones
too, or one file): working copies and revisions. Each line that matches
is printed as FILE TIME (REVISION):LINE:TEXT. PATTERN is a text (-F, the
default) or a regular expression (-E, as PCRE2 reads it); -i ignores
letter case, -w matches whole words only, -l names the versions only.
Text is read as the History View reads it: its encoding found, an RTF
document as its text; binary files are passed by unless -a. Versions
with the same bytes are searched once, and a line says how many share
them. Exit status: 0 something matched, 1 nothing did, 2 an error.
</source>
        <translation>Aufruf: tarnel-history grep [-i] [-F | -E] [-w] [-l] [-a] [--json]
                           [--since ZEIT] [--until ZEIT] MUSTER PFAD...

Durchsucht jede Version unter jedem PFAD (die Dateien eines Ordners, auch
gelöschte, oder eine Datei): Arbeitskopien und Versionen. Jede passende Zeile
wird als DATEI ZEIT (VERSION):ZEILE:TEXT ausgegeben. MUSTER ist ein Text (-F,
die Vorgabe) oder ein regulärer Ausdruck (-E, wie PCRE2 ihn liest); -i
übergeht Groß- und Kleinschreibung, -w passt nur auf ganze Wörter, -l nennt
nur die Versionen. Text wird gelesen wie in der Verlaufsansicht: mit seiner
Kodierung, ein RTF-Dokument als sein Text; Binärdateien werden übergangen,
außer mit -a. Versionen mit denselben Bytes werden einmal durchsucht, und eine
Zeile sagt, wie viele sie teilen. Rückgabewert: 0 etwas passte, 1 nichts
passte, 2 ein Fehler.
</translation>
    </message>
    <message>
        <source>working copy</source>
        <translation>Arbeitskopie</translation>
    </message>
    <message numerus="yes">
        <source>%1: the same bytes in %n more version(s)
</source>
        <translation>
            <numerusform>%1: dieselben Bytes in %n weiteren Version
</numerusform>
            <numerusform>%1: dieselben Bytes in %n weiteren Versionen
</numerusform>
        </translation>
    </message>
    <message>
        <source>Usage: tarnel-history COMMAND [ARGUMENTS]

Works on the revisions Tarnel keeps in the __history folders; the Control Center
need not run.

  log FILE [--date=FORM] [--json]    the working copy and its revisions
  show FILE [REV]                    a revision&apos;s content on standard output
  diff FILE [REV1 [REV2]]            what changed, as a unified diff
  restore FILE REV [--to PATH]       put a revision back (or copy it to PATH)
  restore FOLDER TIME                put a whole folder back as it was
  at FOLDER TIME [--json]            the files of FOLDER as they were at TIME
  changes FOLDER SINCE [UNTIL]       what was added, changed and deleted
  deleted FOLDER                     files gone from FOLDER that have revisions
  capture [-v] FOLDER...             keep a revision of every changed file now
  pin FILE [REV] [--note TEXT]       keep a revision for ever, with a note
  unpin FILE REV                     let thinning remove it again
  du [--duplicates] FOLDER           how much history FOLDER keeps
  mount FOLDER MOUNTPOINT            every moment and version as folders
  grep PATTERN PATH...               every version whose text matches
  watch [FOLDER...]                  capture at every write, with no window
  status [--json]                    what the capture service watches and does

REV is 0 (the working copy), a position in the log (1 is the newest revision),
a revision name, its stamp (34B173CB), the start of its date and time
(&quot;2026-12-10 04:14&quot;; the newest that matches), or its moment as log --date or
the History View writes it.

tarnel-history COMMAND --help tells more of one command.
Exit status: 0 done, 1 the command failed, 2 the command line is wrong.
</source>
        <translation>Aufruf: tarnel-history BEFEHL [ARGUMENTE]

Arbeitet mit den Versionen, die Tarnel in den __history-Ordnern aufbewahrt; das
Kontrollzentrum muss nicht laufen.

  log DATEI [--date=FORM] [--json]   die Arbeitskopie und ihre Versionen
  show DATEI [REV]                   der Inhalt einer Version auf der Standardausgabe
  diff DATEI [REV1 [REV2]]           was sich geändert hat, als Unified Diff
  restore DATEI REV [--to PFAD]      eine Version zurückholen (oder nach PFAD kopieren)
  restore ORDNER ZEIT                einen ganzen Ordner zurücksetzen, wie er war
  at ORDNER ZEIT [--json]            die Dateien von ORDNER, wie sie zur ZEIT waren
  changes ORDNER SEIT [BIS]          was hinzugefügt, geändert und gelöscht wurde
  deleted ORDNER                     gelöschte Dateien in ORDNER, die Versionen haben
  capture [-v] ORDNER...             jetzt eine Version jeder geänderten Datei sichern
  pin DATEI [REV] [--note TEXT]      eine Version für immer behalten, mit einer Notiz
  unpin DATEI REV                    das Ausdünnen darf sie wieder entfernen
  du [--duplicates] ORDNER           wie viel Verlauf ORDNER aufbewahrt
  mount ORDNER EINHÄNGEPUNKT         jeden Zeitpunkt und jede Version als Ordner
  grep MUSTER PFAD...                jede Version, deren Text passt
  watch [ORDNER...]                  bei jedem Schreiben sichern, ohne Fenster
  status [--json]                    was der Sicherungsdienst überwacht und tut

REV ist 0 (die Arbeitskopie), eine Position im Log (1 ist die neueste Version),
ein Versionsname, sein Stempel (34B173CB), der Anfang von Datum und Uhrzeit
(„2026-12-10 04:14“; die neueste passende) oder ihr Zeitpunkt, wie log --date
oder die Verlaufsansicht ihn schreibt.

tarnel-history BEFEHL --help erklärt einen Befehl genauer.
Rückgabewert: 0 erledigt, 1 der Befehl schlug fehl, 2 die Befehlszeile ist falsch.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history watch [-v] [FOLDER...]

Captures as the Control Center does, with no window, display or tray: a
revision of every file each time it is written, in each FOLDER or, with
none, in the Control Center&apos;s folders, following every edit of that list.
It runs until SIGTERM or Ctrl+C, which end it after the file being saved,
and logs to standard error (the journal, under systemd: systemctl --user
enable --now tarnel). While it runs, the Control Center shows what it does
and watches nothing itself. A folder on a network file system is also
walked at an interval (a minute unless its settings say otherwise).
-v also logs the captures that saved nothing.
</source>
        <translation>Aufruf: tarnel-history watch [-v] [ORDNER...]

Sichert wie das Kontrollzentrum, ohne Fenster, Bildschirm oder Infobereich:
eine Revision jeder Datei bei jedem Schreiben, in jedem ORDNER oder, ohne
Ordner, in den Ordnern des Kontrollzentrums, und folgt jeder Änderung dieser
Liste. Läuft bis SIGTERM oder Strg+C, die es nach der gerade gesicherten
Datei beenden, und protokolliert in die Standardfehlerausgabe (unter systemd
ins Journal: systemctl --user enable --now tarnel). Solange es läuft, zeigt
das Kontrollzentrum, was es tut, und überwacht selbst nichts. Ein Ordner auf
einem Netzwerkdateisystem wird zusätzlich in Abständen durchsucht (jede
Minute, sofern seine Einstellungen nichts anderes sagen).
-v protokolliert auch die Sicherungen, die nichts gespeichert haben.
</translation>
    </message>
    <message numerus="yes">
        <source>, also walked every %n second(s)</source>
        <translation>
            <numerusform>, zusätzlich jede Sekunde durchsucht</numerusform>
            <numerusform>, zusätzlich alle %n Sekunden durchsucht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>last capture %1, %n revision(s) saved since the start</source>
        <translation>
            <numerusform>letzte Sicherung %1, %n Revision seit dem Start gespeichert</numerusform>
            <numerusform>letzte Sicherung %1, %n Revisionen seit dem Start gespeichert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Capture service (pid %1): %n folder(s) watched
</source>
        <translation>
            <numerusform>Sicherungsdienst (PID %1): %n Ordner überwacht
</numerusform>
            <numerusform>Sicherungsdienst (PID %1): %n Ordner überwacht
</numerusform>
        </translation>
    </message>
    <message>
        <source>never</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>missing, watched for</source>
        <translation>fehlt, wird erwartet</translation>
    </message>
    <message>
        <source>not watched: %1</source>
        <translation>nicht überwacht: %1</translation>
    </message>
    <message>
        <source>watched</source>
        <translation>überwacht</translation>
    </message>
    <message>
        <source>No capture service runs, and no Control Center watches.
</source>
        <translation>Kein Sicherungsdienst läuft, und kein Kontrollzentrum überwacht.
</translation>
    </message>
    <message>
        <source>No capture service runs; a Control Center watches.
</source>
        <translation>Kein Sicherungsdienst läuft; ein Kontrollzentrum überwacht.
</translation>
    </message>
    <message>
        <source>Capture service (pid %1): waiting for the Control Center to hand over the watch
</source>
        <translation>Sicherungsdienst (PID %1): wartet, bis das Kontrollzentrum die Überwachung abgibt
</translation>
    </message>
    <message numerus="yes">
        <source>Saving revisions in %1: %n file(s) checked
</source>
        <translation>
            <numerusform>Sichert Revisionen in %1: %n Datei geprüft
</numerusform>
            <numerusform>Sichert Revisionen in %1: %n Dateien geprüft
</numerusform>
        </translation>
    </message>
    <message>
        <source>Last revision: %1
</source>
        <translation>Letzte Revision: %1
</translation>
    </message>
    <message>
        <source>Errors:
</source>
        <translation>Fehler:
</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>die Ausgabe lässt sich nicht schreiben: %1</translation>
    </message>
    <message>
        <source>kept %1: it was saved again while the restore ran
</source>
        <translation>%1 behalten: die Datei wurde während der Wiederherstellung erneut gespeichert
</translation>
    </message>
    <message>
        <source>%1 is a folder: &quot;tarnel-history at %1 TIME&quot; lists it as it was then, &quot;tarnel-history changes %1 SINCE&quot; what changed since</source>
        <translation>%1 ist ein Ordner: &quot;tarnel-history at %1 ZEIT&quot; listet ihn, wie er damals war, &quot;tarnel-history changes %1 SEIT&quot;, was sich seitdem geändert hat</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>Usage: tarnel-history status [--json]

Tells what the capture service watches: each folder&apos;s state, its
last capture, the folders paused in the list, the captures running
and the last errors. Exit status 3 when no service runs.
</source>
        <translation>Aufruf: tarnel-history status [--json]

Sagt, was der Sicherungsdienst überwacht: den Zustand jedes Ordners, seine
letzte Sicherung, die in der Liste angehaltenen Ordner, die laufenden
Sicherungen und die letzten Fehler. Rückgabewert 3, wenn kein Dienst läuft.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history deleted FOLDER [--date=FORM] [--json | -z]

Lists the files in and below FOLDER that no longer exist but have
revisions, with the time of the newest, in the FORM log takes.
-z ends each line with a NUL instead of a newline.
</source>
        <translation>Aufruf: tarnel-history deleted ORDNER [--date=FORM] [--json | -z]

Listet die Dateien in und unter ORDNER auf, die nicht mehr existieren, aber
Versionen haben, mit der Zeit der neuesten, in der FORM, die log nimmt.
-z beendet jede Zeile mit einem NUL statt einem Zeilenumbruch.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history du [--duplicates] [--json] FOLDER

Counts the revisions and bytes of history in and below FOLDER, the
space they add on disk (blocks that copies share counted once, and
blocks the files themselves hold not at all), and lists the ten
largest histories. Hidden folders, which Tarnel does not watch, are
left out. --duplicates counts instead the revisions whose bytes are
those of the revision before them, and what they take.
</source>
        <translation>Aufruf: tarnel-history du [--duplicates] [--json] ORDNER

Zählt die Versionen und Bytes des Verlaufs in und unter ORDNER, den Platz, den
sie auf dem Datenträger zusätzlich belegen (Blöcke, die Kopien teilen, einmal
gezählt, Blöcke der Dateien selbst gar nicht), und listet die zehn größten
Verläufe auf. Verborgene Ordner, die Tarnel nicht überwacht, bleiben außen
vor. --duplicates zählt stattdessen die Versionen, deren Bytes denen der
Version davor gleichen, und was sie belegen.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history at FOLDER TIME [--json | -z]

Lists the files of FOLDER and below as they were at TIME: each
file&apos;s state since (unchanged, changed, deleted, or added after
TIME), the size and time of its version then, and its path.
TIME is a date and time (2026-12-16 11:40, standing for its last
second), as log or the History View writes it, or as date -d reads
it (&quot;2 hours ago&quot;, &quot;yesterday 17:00&quot;). -z ends each line with a
NUL instead of a newline, for names that hold one.
</source>
        <translation>Aufruf: tarnel-history at ORDNER ZEIT [--json | -z]

Listet die Dateien in und unter ORDNER auf, wie sie zur ZEIT waren: den
Zustand jeder Datei seitdem (unchanged, changed, deleted oder added nach
ZEIT), Größe und Zeit ihrer damaligen Fassung und ihren Pfad.
ZEIT ist ein Datum mit Uhrzeit (2026-12-16 11:40, steht für seine letzte
Sekunde), wie log oder die Verlaufsansicht es schreibt, oder wie date -d es
liest („2 hours ago“, „yesterday 17:00“). -z beendet jede Zeile mit einem
NUL statt einem Zeilenumbruch, für Namen, die einen enthalten.
</translation>
    </message>
    <message>
        <source>Usage: tarnel-history changes FOLDER SINCE [UNTIL] [--json | -z]

Lists the files of FOLDER and below that were added, changed or
deleted between SINCE and UNTIL (now without it), with the counts.
The moments in the forms at takes. -z ends each line with a NUL
and leaves the counts out.
</source>
        <translation>Aufruf: tarnel-history changes ORDNER SEIT [BIS] [--json | -z]

Listet die Dateien in und unter ORDNER auf, die zwischen SEIT und BIS (ohne
BIS: jetzt) hinzugefügt, geändert oder gelöscht wurden, mit ihrer Anzahl.
Die Zeitpunkte in den Formen, die at versteht. -z beendet jede Zeile mit
einem NUL und lässt die Anzahlen weg.
</translation>
    </message>
    <message>
        <source>a dead mount is at %1 (the program serving it ended); clear it with fusermount3 -u %1</source>
        <translation>unter %1 liegt eine tote Einhängung (das Programm, das sie bediente, ist beendet); entfernen Sie sie mit fusermount3 -u %1</translation>
    </message>
    <message>
        <source>; its last capture failed: %1</source>
        <translation>; seine letzte Sicherung schlug fehl: %1</translation>
    </message>
</context>
<context>
    <name>tarnel::TDeleteConfirmDlg</name>
    <message>
        <source>Delete Confirmation</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Are you sure you want to stop controlling this folder
and delete it from the list?</source>
        <translation>Soll dieser Ordner wirklich nicht mehr überwacht
und aus der Liste entfernt werden?</translation>
    </message>
    <message>
        <source>Delete From List</source>
        <translation>Aus der Liste entfernen</translation>
    </message>
    <message>
        <source>&amp;Move its history to the Trash</source>
        <translation>Verlauf in den &amp;Papierkorb verschieben</translation>
    </message>
    <message numerus="yes">
        <source>&amp;Move its history (%n revision(s), %1) to the Trash</source>
        <translation>
            <numerusform>Verlauf (%n Version, %1) in den &amp;Papierkorb verschieben</numerusform>
            <numerusform>Verlauf (%n Versionen, %1) in den &amp;Papierkorb verschieben</numerusform>
        </translation>
    </message>
    <message>
        <source>The folder no longer exists</source>
        <translation>Den Ordner gibt es nicht mehr</translation>
    </message>
    <message>
        <source>Its history stays where it is: &quot;%1&quot; still controls this folder.</source>
        <translation>Sein Verlauf bleibt, wo er ist: „%1“ überwacht diesen Ordner weiterhin.</translation>
    </message>
</context>
<context>
    <name>tarnel::TDeletedFilesDlg</name>
    <message>
        <source>Deleted Files</source>
        <translation>Gelöschte Dateien</translation>
    </message>
    <message>
        <source>Files deleted from %1 that have saved revisions:</source>
        <translation>Aus %1 gelöschte Dateien mit gespeicherten Versionen:</translation>
    </message>
    <message>
        <source>Deleted files</source>
        <translation>Gelöschte Dateien</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Last seen</source>
        <translation>Zuletzt gesehen</translation>
    </message>
</context>
<context>
    <name>tarnel::TDiffOverview</name>
    <message>
        <source>Where the changes are; click to go there</source>
        <translation>Wo die Änderungen liegen; ein Klick springt dorthin</translation>
    </message>
</context>
<context>
    <name>tarnel::TDiffPaneFrame</name>
    <message>
        <source>Differences, left side</source>
        <translation>Unterschiede, linke Seite</translation>
    </message>
    <message>
        <source>Differences, right side</source>
        <translation>Unterschiede, rechte Seite</translation>
    </message>
</context>
<context>
    <name>tarnel::TFileNameEdit</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Choose the file whose history to show</source>
        <translation>Die Datei wählen, deren Verlauf angezeigt wird</translation>
    </message>
    <message>
        <source>Browse for a file</source>
        <translation>Nach einer Datei suchen</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; not found.</source>
        <translation>Die Datei „%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Choose a file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>Deleted files...</source>
        <translation>Gelöschte Dateien...</translation>
    </message>
</context>
<context>
    <name>tarnel::TFolderSettingsDlg</name>
    <message>
        <source>Build outputs</source>
        <translation>Build-Ergebnisse</translation>
    </message>
    <message>
        <source>Dependency folders</source>
        <translation>Abhängigkeitsordner</translation>
    </message>
    <message>
        <source>Editors&apos; swap and backup files</source>
        <translation>Auslagerungs- und Sicherungsdateien von Editoren</translation>
    </message>
    <message>
        <source>Caches</source>
        <translation>Zwischenspeicher</translation>
    </message>
    <message>
        <source>Folder Settings</source>
        <translation>Ordnereinstellungen</translation>
    </message>
    <message>
        <source>What not to keep</source>
        <translation>Was nicht gesichert wird</translation>
    </message>
    <message>
        <source>How long to keep</source>
        <translation>Wie lange gesichert wird</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Platz</translation>
    </message>
    <message>
        <source>Files and folders that match a line are not kept, as in a .gitignore file; the lines apply to this folder and below:</source>
        <translation>Dateien und Ordner, auf die eine Zeile passt, werden nicht gesichert, wie bei einer .gitignore-Datei; die Zeilen gelten für diesen Ordner und darunter:</translation>
    </message>
    <message>
        <source>Patterns of files not to keep</source>
        <translation>Muster der Dateien, die nicht gesichert werden</translation>
    </message>
    <message>
        <source>Common choices</source>
        <translation>Häufige Auswahl</translation>
    </message>
    <message>
        <source>Do not keep files larger than</source>
        <translation>Keine Dateien sichern, die größer sind als</translation>
    </message>
    <message>
        <source> MB</source>
        <translation> MB</translation>
    </message>
    <message>
        <source>Largest file to keep, in megabytes</source>
        <translation>Größte zu sichernde Datei, in Megabyte</translation>
    </message>
    <message>
        <source>&amp;Keep every revision</source>
        <translation>&amp;Jede Version behalten</translation>
    </message>
    <message>
        <source>&amp;Thin out old revisions</source>
        <translation>Alte Versionen &amp;ausdünnen</translation>
    </message>
    <message>
        <source> days</source>
        <translation> Tage</translation>
    </message>
    <message>
        <source>Keep all revisions from the last days</source>
        <translation>Alle Versionen der letzten Tage behalten</translation>
    </message>
    <message>
        <source>Keep one revision a day up to days</source>
        <translation>Eine Version pro Tag bis zu Tagen behalten</translation>
    </message>
    <message>
        <source>All from the last</source>
        <translation>Alle aus den letzten</translation>
    </message>
    <message>
        <source>Then one a day up to</source>
        <translation>Dann eine pro Tag bis zu</translation>
    </message>
    <message>
        <source>Then one a week.</source>
        <translation>Danach eine pro Woche.</translation>
    </message>
    <message>
        <source>At most</source>
        <translation>Höchstens</translation>
    </message>
    <message>
        <source> GB for this folder, the oldest going first</source>
        <translation> GB für diesen Ordner, die ältesten zuerst entfernt</translation>
    </message>
    <message>
        <source>Largest history of this folder, in gigabytes</source>
        <translation>Größter Verlauf dieses Ordners, in Gigabyte</translation>
    </message>
    <message>
        <source>The newest revision of every file always stays, and so do recent revisions of deleted files.</source>
        <translation>Die neueste Version jeder Datei bleibt immer erhalten, ebenso neuere Versionen gelöschter Dateien.</translation>
    </message>
    <message>
        <source>The files whose histories take the most space:</source>
        <translation>Die Dateien, deren Verläufe den meisten Platz belegen:</translation>
    </message>
    <message>
        <source>Largest histories</source>
        <translation>Größte Verläufe</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Revisions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Show &amp;history</source>
        <translation>&amp;Verlauf anzeigen</translation>
    </message>
    <message>
        <source>&amp;Clean up now...</source>
        <translation>Jetzt &amp;aufräumen...</translation>
    </message>
    <message>
        <source>Every revision is kept: choose &quot;Thin out old revisions&quot;</source>
        <translation>Jede Version wird behalten: wählen Sie „Alte Versionen ausdünnen“</translation>
    </message>
    <message>
        <source>Looking for revisions to remove...</source>
        <translation>Suche nach zu entfernenden Versionen...</translation>
    </message>
    <message>
        <source>Nothing to remove.</source>
        <translation>Nichts zu entfernen.</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s), %1</source>
        <translation>
            <numerusform>%n Version, %1</numerusform>
            <numerusform>%n Versionen, %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete %1 for good? They do not go to the Trash.</source>
        <translation>%1 endgültig löschen? Sie kommen nicht in den Papierkorb.</translation>
    </message>
    <message>
        <source>Removed %1.</source>
        <translation>%1 entfernt.</translation>
    </message>
    <message>
        <source>Keep a revision only when the &amp;content changed</source>
        <translation>Eine Version nur sichern, wenn sich der &amp;Inhalt geändert hat</translation>
    </message>
    <message>
        <source>A file saved again with the same bytes keeps no new revision.</source>
        <translation>Eine Datei, die mit denselben Bytes erneut gespeichert wird, bekommt keine neue Version.</translation>
    </message>
    <message numerus="yes">
        <source>%n pinned revision(s) stay.</source>
        <translation>
            <numerusform>%n für immer behaltene Version bleibt.</numerusform>
            <numerusform>%n für immer behaltene Versionen bleiben.</numerusform>
        </translation>
    </message>
    <message>
        <source>On a &amp;network file system, also look for changes every</source>
        <translation>Auf einem &amp;Netzwerkdateisystem zusätzlich nach Änderungen suchen alle</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>On a network file system, seconds between looks for changes</source>
        <translation>Auf einem Netzwerkdateisystem: Sekunden zwischen den Suchen nach Änderungen</translation>
    </message>
    <message>
        <source>Other computers&apos; changes to a shared folder raise no event here, so the folder is also walked at this interval.</source>
        <translation>Änderungen anderer Rechner an einem freigegebenen Ordner melden sich hier nicht, darum wird der Ordner zusätzlich in diesem Abstand durchsucht.</translation>
    </message>
</context>
<context>
    <name>tarnel::TImagePreviewFrame</name>
    <message>
        <source>Picture preview</source>
        <translation>Bildvorschau</translation>
    </message>
</context>
<context>
    <name>tarnel::TMainForm</name>
    <message>
        <source>Tarnel Control Center</source>
        <translation>Tarnel-Kontrollzentrum</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Add a folder to control (Insert)</source>
        <translation>Einen Ordner zur Überwachung hinzufügen (Einfg)</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Ändern...</translation>
    </message>
    <message>
        <source>Change the selected folder (Enter)</source>
        <translation>Den gewählten Ordner ändern (Eingabe)</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Entfernen...</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Überwachen</translation>
    </message>
    <message>
        <source>Keep revisions of the selected folder (Space)</source>
        <translation>Versionen des gewählten Ordners aufbewahren (Leertaste)</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Open the selected folder in the file manager</source>
        <translation>Den gewählten Ordner in der Dateiverwaltung öffnen</translation>
    </message>
    <message>
        <source>&amp;Folders</source>
        <translation>&amp;Ordner</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>About Tarnel</source>
        <translation>Über Tarnel</translation>
    </message>
    <message>
        <source>Controlled folders</source>
        <translation>Überwachte Ordner</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>%1 history folder(s) could not be moved to the trash, the first being:
%2</source>
        <translation>%1 Verlaufsordner konnten nicht in den Papierkorb verschoben werden; der erste:
%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already in the list.</source>
        <translation>„%1“ steht bereits in der Liste.</translation>
    </message>
    <message>
        <source>Tarnel
Control Center

Version %1. Keeps a revision of every file you save in the folders you choose.
Made by the Tarnel developers.</source>
        <translation>Tarnel
Kontrollzentrum

Version %1. Bewahrt jede gespeicherte Fassung der Dateien in den Ordnern auf, die Sie wählen.
Von den Tarnel-Entwicklern.</translation>
    </message>
    <message>
        <source>No file manager is installed to show &quot;%1&quot;.</source>
        <translation>Es ist keine Dateiverwaltung installiert, die „%1“ anzeigen könnte.</translation>
    </message>
    <message>
        <source>Show history of a file</source>
        <translation>Verlauf einer Datei anzeigen</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message numerus="yes">
        <source>%n history folder(s) moved to the Trash.</source>
        <translation>
            <numerusform>Ein Verlaufsordner wurde in den Papierkorb verschoben.</numerusform>
            <numerusform>%n Verlaufsordner wurden in den Papierkorb verschoben.</numerusform>
        </translation>
    </message>
    <message>
        <source>Revisions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <source>History size</source>
        <translation>Verlaufsgröße</translation>
    </message>
    <message>
        <source>Last capture</source>
        <translation>Zuletzt gesichert</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be shown:
%2</source>
        <translation>„%1“ konnte nicht angezeigt werden:
%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already controlled as part of &quot;%2&quot;.
Added on its own, it can have settings of its own and stays controlled while &quot;%2&quot; is paused. Its history stays where it is.
Add it?</source>
        <translation>„%1“ wird bereits als Teil von „%2“ überwacht.
Einzeln hinzugefügt, kann er eigene Einstellungen haben und bleibt überwacht, während „%2“ angehalten ist. Sein Verlauf bleibt, wo er ist.
Hinzufügen?</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>Ä&amp;ndern...</translation>
    </message>
    <message>
        <source>&amp;Delete...</source>
        <translation>&amp;Entfernen...</translation>
    </message>
    <message>
        <source>&amp;Control</source>
        <translation>Über&amp;wachen</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Show &amp;history of a file...</source>
        <translation>&amp;Verlauf einer Datei anzeigen...</translation>
    </message>
    <message>
        <source>Deleted &amp;files...</source>
        <translation>&amp;Gelöschte Dateien...</translation>
    </message>
    <message>
        <source>Folder &amp;settings...</source>
        <translation>&amp;Ordnereinstellungen...</translation>
    </message>
    <message>
        <source>Start at &amp;login</source>
        <translation>Beim Anmelden &amp;starten</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>&amp;Minimieren</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About Tarnel</source>
        <translation>&amp;Über Tarnel</translation>
    </message>
    <message>
        <source>&amp;Show Tarnel Control Center</source>
        <translation>&amp;Tarnel-Kontrollzentrum anzeigen</translation>
    </message>
    <message>
        <source>Tarnel is still running. Click this icon to show the window again; right-click it and choose &quot;Exit&quot; to stop controlling files and quit.</source>
        <translation>Tarnel läuft weiter. Klicken Sie auf dieses Symbol, um das Fenster wieder anzuzeigen; klicken Sie mit der rechten Maustaste darauf und wählen Sie „Beenden“, um die Überwachung zu beenden.</translation>
    </message>
    <message>
        <source>This desktop has no notification area for Tarnel&apos;s icon.

Keep saving revisions in the background? Starting Tarnel again shows this window.</source>
        <translation>Diese Arbeitsfläche hat keinen Benachrichtigungsbereich für das Symbol von Tarnel.

Versionen im Hintergrund weiter sichern? Ein erneuter Start von Tarnel zeigt dieses Fenster wieder an.</translation>
    </message>
    <message>
        <source>&amp;Keep Running</source>
        <translation>&amp;Weiter ausführen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Do not ask again</source>
        <translation>&amp;Nicht mehr fragen</translation>
    </message>
    <message numerus="yes">
        <source>Tarnel: %n folder(s) watched</source>
        <translation>
            <numerusform>Tarnel: %n Ordner überwacht</numerusform>
            <numerusform>Tarnel: %n Ordner überwacht</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, last revision %2</source>
        <translation>%1, letzte Version %2</translation>
    </message>
    <message>
        <source>Select folder to control</source>
        <translation>Zu überwachenden Ordner wählen</translation>
    </message>
    <message>
        <source>Remove the selected folder from the list (Delete)</source>
        <translation>Den gewählten Ordner aus der Liste entfernen (Entf)</translation>
    </message>
    <message>
        <source>Tarnel &amp;Help</source>
        <translation>Tarnel-&amp;Hilfe</translation>
    </message>
    <message>
        <source>Add a folder to keep its revisions</source>
        <translation>Fügen Sie einen Ordner hinzu, um seine Versionen aufzubewahren</translation>
    </message>
    <message>
        <source>Tarnel Help</source>
        <translation>Tarnel-Hilfe</translation>
    </message>
    <message>
        <source>Tarnel keeps a revision of every file in the folders you add, each time the file is saved, in a hidden __history folder beside it.

- Add (Insert) adds a folder; Control (Space) pauses or resumes it.
- Show history of a file... opens the History View on a file: preview, compare and revert its revisions, or save a copy of one.
- Deleted files... lists the files gone from a folder that have revisions.
- Folder settings... choose how long revisions are kept and how large a file may be; a .tarnelignore file leaves files out, as .gitignore does.

From a terminal: tarnel-history --help, and man tarnel.</source>
        <translation>Tarnel bewahrt bei jedem Speichern eine Version jeder Datei in den hinzugefügten Ordnern auf, in einem verborgenen __history-Ordner daneben.

- Hinzufügen (Einfg) fügt einen Ordner hinzu; Überwachen (Leertaste) hält ihn an oder setzt ihn fort.
- Verlauf einer Datei anzeigen... öffnet die Verlaufsansicht einer Datei: Versionen ansehen, vergleichen, zurücksetzen oder eine Kopie speichern.
- Gelöschte Dateien... listet die aus einem Ordner verschwundenen Dateien auf, die Versionen haben.
- Ordnereinstellungen...: wie lange Versionen bleiben und wie groß eine Datei sein darf; eine .tarnelignore-Datei lässt Dateien aus, wie .gitignore.

Im Terminal: tarnel-history --help und man tarnel.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln file(s)</source>
        <translation>
            <numerusform>%1 von %Ln Datei</numerusform>
            <numerusform>%1 von %Ln Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln Datei</numerusform>
            <numerusform>%Ln Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, %2 copied</source>
        <translation>%1, %2 kopiert</translation>
    </message>
    <message>
        <source>Tarnel - saving revisions in %1 (%2)</source>
        <translation>Tarnel - sichert Versionen in %1 (%2)</translation>
    </message>
    <message>
        <source>Saving... %1</source>
        <translation>Sichert... %1</translation>
    </message>
    <message>
        <source>Browse back in &amp;time...</source>
        <translation>In der &amp;Zeit zurückblättern...</translation>
    </message>
    <message numerus="yes">
        <source>Tarnel: %n folder(s) watched by the capture service</source>
        <translation>
            <numerusform>Tarnel: %n Ordner vom Sicherungsdienst überwacht</numerusform>
            <numerusform>Tarnel: %n Ordner vom Sicherungsdienst überwacht</numerusform>
        </translation>
    </message>
    <message>
        <source>The capture service (process %1) watches these folders; this window shows what it does.</source>
        <translation>Der Sicherungsdienst (Prozess %1) überwacht diese Ordner; dieses Fenster zeigt, was er tut.</translation>
    </message>
    <message>
        <source>Another Control Center of yours, in another session, watches these folders; this one watches them once it ends.</source>
        <translation>Ein anderes Kontrollzentrum von Ihnen überwacht diese Ordner in einer anderen Sitzung; dieses überwacht sie, sobald jenes beendet ist.</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) of folders.dat could not be read and are left out.</source>
        <translation>
            <numerusform>%n Zeile der folders.dat konnte nicht gelesen werden und bleibt außen vor.</numerusform>
            <numerusform>%n Zeilen der folders.dat konnten nicht gelesen werden und bleiben außen vor.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1:
%2</source>
        <translation>%1:
%2</translation>
    </message>
</context>
<context>
    <name>tarnel::TRichEditFrame</name>
    <message>
        <source>(The rest of the file, %1 bytes, is not shown.)</source>
        <translation>(Der Rest der Datei, %1 Byte, wird nicht angezeigt.)</translation>
    </message>
    <message>
        <source>Text preview</source>
        <translation>Textvorschau</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Failed to Load Stream</source>
        <translation>Der Inhalt konnte nicht geladen werden</translation>
    </message>
</context>
<context>
    <name>tarnel::TWatchService</name>
    <message>
        <source>No runtime folder to listen in.</source>
        <translation>Kein Laufzeitordner, in dem gelauscht werden kann.</translation>
    </message>
    <message>
        <source>Cannot listen on %1: %2</source>
        <translation>Kann nicht auf %1 lauschen: %2</translation>
    </message>
    <message>
        <source>Waiting for the Control Center to hand over the watch</source>
        <translation>Wartet, bis das Kontrollzentrum die Überwachung abgibt</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) saved in %1</source>
        <translation>
            <numerusform>%n Revision in %1 gespeichert</numerusform>
            <numerusform>%n Revisionen in %1 gespeichert</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is missing; it is watched for</source>
        <translation>%1 fehlt; es wird erwartet</translation>
    </message>
    <message>
        <source>%1 is back</source>
        <translation>%1 ist wieder da</translation>
    </message>
    <message>
        <source>Stopping after the file being saved</source>
        <translation>Endet nach der gerade gesicherten Datei</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Beendet</translation>
    </message>
    <message numerus="yes">
        <source>Saving revisions in %1: %Ln file(s) checked</source>
        <translation>
            <numerusform>Sichert Revisionen in %1: %Ln Datei geprüft</numerusform>
            <numerusform>Sichert Revisionen in %1: %Ln Dateien geprüft</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Watching %n folder(s)</source>
        <translation>
            <numerusform>Überwacht %n Ordner</numerusform>
            <numerusform>Überwacht %n Ordner</numerusform>
        </translation>
    </message>
    <message>
        <source>%1; last revision %2</source>
        <translation>%1; letzte Revision %2</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>Wird beendet</translation>
    </message>
    <message>
        <source>A capture service of this user runs already; tarnel-history status tells what it watches.</source>
        <translation>Ein Sicherungsdienst dieses Benutzers läuft bereits; tarnel-history status sagt, was er überwacht.</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TCompareMode</name>
    <message numerus="yes">
        <source>%n change(s)</source>
        <translation>
            <numerusform>%n Änderung</numerusform>
            <numerusform>%n Änderungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) added</source>
        <translation>
            <numerusform>%n Zeile hinzugefügt</numerusform>
            <numerusform>%n Zeilen hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n entfernt</numerusform>
            <numerusform>%n entfernt</numerusform>
        </translation>
    </message>
    <message>
        <source>Identical</source>
        <translation>Identisch</translation>
    </message>
    <message>
        <source>Only the line ends differ</source>
        <translation>Nur die Zeilenenden unterscheiden sich</translation>
    </message>
    <message>
        <source>Only the byte-order mark differs</source>
        <translation>Nur die Bytereihenfolge-Markierung unterscheidet sich</translation>
    </message>
    <message>
        <source>Only the line ends and the byte-order mark differ</source>
        <translation>Nur die Zeilenenden und die Bytereihenfolge-Markierung unterscheiden sich</translation>
    </message>
    <message>
        <source>Only the encoding differs</source>
        <translation>Nur die Kodierung unterscheidet sich</translation>
    </message>
    <message>
        <source>Only the formatting differs</source>
        <translation>Nur die Formatierung unterscheidet sich</translation>
    </message>
    <message>
        <source>%1 (in the first %2)</source>
        <translation>%1 (in den ersten %2)</translation>
    </message>
    <message>
        <source>Sizes differ: %1x%2 and %3x%4</source>
        <translation>Größen unterscheiden sich: %1x%2 und %3x%4</translation>
    </message>
    <message>
        <source>Identical pictures</source>
        <translation>Identische Bilder</translation>
    </message>
    <message numerus="yes">
        <source>%Ln pixel(s) differ (%1 %)</source>
        <translation>
            <numerusform>%Ln Pixel weicht ab (%1 %)</numerusform>
            <numerusform>%Ln Pixel weichen ab (%1 %)</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, %2, %3 %4</source>
        <translation>%1, %2, %3 %4</translation>
    </message>
    <message>
        <source>since %1</source>
        <translation>seit %1</translation>
    </message>
    <message>
        <source>from %1 to %2</source>
        <translation>von %1 bis %2</translation>
    </message>
    <message>
        <source>change %1 of %2</source>
        <translation>Änderung %1 von %2</translation>
    </message>
    <message>
        <source>The first %1 are identical; the files differ after them</source>
        <translation>Die ersten %1 sind gleich; danach unterscheiden sich die Dateien</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TFolderTimeForm</name>
    <message>
        <source>%1 - Browse back in time</source>
        <translation>%1 – In der Zeit zurückblättern</translation>
    </message>
    <message>
        <source>&amp;Moment:</source>
        <translation>&amp;Zeitpunkt:</translation>
    </message>
    <message>
        <source>&amp;Only what changed since</source>
        <translation>&amp;Nur, was sich seitdem geändert hat</translation>
    </message>
    <message>
        <source>Files as they were</source>
        <translation>Dateien, wie sie waren</translation>
    </message>
    <message>
        <source>&amp;Compare with now</source>
        <translation>Mit &amp;jetzt vergleichen</translation>
    </message>
    <message>
        <source>Restore &amp;selected</source>
        <translation>&amp;Auswahl wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Restore the folder to this moment</source>
        <translation>Ordner auf diesen Zeitpunkt &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>Save a copy &amp;as it was...</source>
        <translation>&amp;Kopie dieses Stands speichern...</translation>
    </message>
    <message>
        <source>Restore progress</source>
        <translation>Fortschritt der Wiederherstellung</translation>
    </message>
    <message>
        <source>&amp;Undo the restore</source>
        <translation>Wiederherstellung &amp;rückgängig machen</translation>
    </message>
    <message>
        <source>Reading the history of %1...</source>
        <translation>Der Verlauf von %1 wird gelesen...</translation>
    </message>
    <message>
        <source>The history of %1 cannot be read:
%2</source>
        <translation>Der Verlauf von %1 kann nicht gelesen werden:
%2</translation>
    </message>
    <message>
        <source>Since then: %1, %2, %3</source>
        <translation>Seitdem: %1, %2, %3</translation>
    </message>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n geändert</numerusform>
            <numerusform>%n geändert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted</source>
        <translation>
            <numerusform>%n gelöscht</numerusform>
            <numerusform>%n gelöscht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n hinzugekommen</numerusform>
            <numerusform>%n hinzugekommen</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing to restore: the files are as they were at %1.</source>
        <translation>Nichts wiederherzustellen: Die Dateien sind so, wie sie am %1 waren.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) put back as they were</source>
        <translation>
            <numerusform>%n Datei wird auf ihren damaligen Stand gebracht</numerusform>
            <numerusform>%n Dateien werden auf ihren damaligen Stand gebracht</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted file(s) brought back</source>
        <translation>
            <numerusform>%n gelöschte Datei wird zurückgeholt</numerusform>
            <numerusform>%n gelöschte Dateien werden zurückgeholt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since</source>
        <translation>
            <numerusform>%n Datei ist seitdem hinzugekommen</numerusform>
            <numerusform>%n Dateien sind seitdem hinzugekommen</numerusform>
        </translation>
    </message>
    <message>
        <source>Every content replaced is kept as a revision first, so this can be undone.</source>
        <translation>Jeder ersetzte Inhalt wird zuvor als Version aufbewahrt, daher lässt sich das rückgängig machen.</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Also remove the files added since (their content stays in their revisions)</source>
        <translation>Auch die seitdem hinzugekommenen Dateien entfernen (ihr Inhalt bleibt in ihren Versionen erhalten)</translation>
    </message>
    <message>
        <source>Restore &quot;%1&quot; as it was at %2?</source>
        <translation>„%1“ so wiederherstellen, wie er am %2 war?</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored as they were at %1.</source>
        <translation>
            <numerusform>%n Datei wurde auf den Stand vom %1 gebracht.</numerusform>
            <numerusform>%n Dateien wurden auf den Stand vom %1 gebracht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restore the %n selected item(s) as they were at %1?</source>
        <translation>
            <numerusform>Den gewählten Eintrag so wiederherstellen, wie er am %1 war?</numerusform>
            <numerusform>Die %n gewählten Einträge so wiederherstellen, wie sie am %1 waren?</numerusform>
        </translation>
    </message>
    <message>
        <source>Save a copy as it was</source>
        <translation>Kopie dieses Stands speichern</translation>
    </message>
    <message>
        <source>%1 as it was at %2</source>
        <translation>%1 mit Stand vom %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not empty.</source>
        <translation>„%1“ ist nicht leer.</translation>
    </message>
    <message>
        <source>The folder as it was at %1 is in %2.</source>
        <translation>Der Ordner mit Stand vom %1 liegt in %2.</translation>
    </message>
    <message>
        <source>The restore is undone.</source>
        <translation>Die Wiederherstellung ist rückgängig gemacht.</translation>
    </message>
    <message>
        <source>Restoring...</source>
        <translation>Wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>The restore stopped.</source>
        <translation>Die Wiederherstellung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>A restore is running; close the window once it is done.</source>
        <translation>Eine Wiederherstellung läuft; schließen Sie das Fenster, wenn sie fertig ist.</translation>
    </message>
    <message>
        <source>Open in the &amp;file manager</source>
        <translation>Im &amp;Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Open this moment in the file manager, read-only</source>
        <translation>Diesen Zeitpunkt schreibgeschützt im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>This moment cannot be opened in the file manager:
%1</source>
        <translation>Dieser Zeitpunkt lässt sich nicht im Dateimanager öffnen:
%1</translation>
    </message>
    <message>
        <source>The moment is at %1.</source>
        <translation>Der Zeitpunkt liegt unter %1.</translation>
    </message>
    <message>
        <source>Only files containing...</source>
        <translation>Nur Dateien mit...</translation>
    </message>
    <message>
        <source>Only files containing, at this moment</source>
        <translation>Nur Dateien mit diesem Text, zu diesem Zeitpunkt</translation>
    </message>
    <message>
        <source>Shows only the files whose version at this moment contains the text, in any letter case (Ctrl+F)</source>
        <translation>Zeigt nur die Dateien, deren Version zu diesem Zeitpunkt den Text enthält, in beliebiger Schreibweise (Strg+F)</translation>
    </message>
    <message numerus="yes">
        <source>%n added file(s) stay: saved again while the restore ran.</source>
        <translation>
            <numerusform>%n hinzugekommene Datei bleibt: Sie wurde während der Wiederherstellung erneut gespeichert.</numerusform>
            <numerusform>%n hinzugekommene Dateien bleiben: Sie wurden während der Wiederherstellung erneut gespeichert.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 has no history yet: add it in Tarnel Control Center, and a revision of each file is kept each time it is saved.</source>
        <translation>%1 hat noch keinen Verlauf: Fügen Sie den Ordner im Tarnel-Kontrollzentrum hinzu, dann wird von jeder Datei bei jedem Speichern eine Version behalten.</translation>
    </message>
    <message>
        <source>The restore stopped before it changed a file:</source>
        <translation>Die Wiederherstellung wurde abgebrochen, bevor sie eine Datei änderte:</translation>
    </message>
    <message>
        <source>The restore stopped after %1 of %2 files:</source>
        <translation>Die Wiederherstellung wurde nach %1 von %2 Dateien abgebrochen:</translation>
    </message>
    <message>
        <source>The files restored so far stay so; &quot;Undo the restore&quot; puts the folder back as it was before.</source>
        <translation>Die bis dahin wiederhergestellten Dateien bleiben es; „Wiederherstellung rückgängig machen“ bringt den Ordner in den Stand davor zurück.</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TFolderTimeModel</name>
    <message>
        <source>Changed since</source>
        <translation>Seitdem geändert</translation>
    </message>
    <message>
        <source>Deleted since</source>
        <translation>Seitdem gelöscht</translation>
    </message>
    <message>
        <source>Added since</source>
        <translation>Seitdem hinzugekommen</translation>
    </message>
    <message>
        <source>Unchanged</source>
        <translation>Unverändert</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Since then</source>
        <translation>Seitdem</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Version of</source>
        <translation>Version vom</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s)</source>
        <translation>
            <numerusform>%n Änderung</numerusform>
            <numerusform>%n Änderungen</numerusform>
        </translation>
    </message>
    <message>
        <source>Gone at an unknown time after %1</source>
        <translation>Zu unbekannter Zeit nach %1 verschwunden</translation>
    </message>
    <message>
        <source>%1, folder, %2</source>
        <translation>%1, Ordner, %2</translation>
    </message>
    <message>
        <source>%1, folder</source>
        <translation>%1, Ordner</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1, %2, %3, version of %4</source>
        <translation>%1, %2, %3, Version vom %4</translation>
    </message>
</context>
<context>
    <name>tarnel::view::THistoryLists</name>
    <message>
        <source>Revisions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <source>Revisions, left list</source>
        <translation>Versionen, linke Liste</translation>
    </message>
    <message>
        <source>Revisions, right list</source>
        <translation>Versionen, rechte Liste</translation>
    </message>
    <message>
        <source>Revision</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Bytes)</translation>
    </message>
    <message>
        <source>Same as the working copy</source>
        <translation>Wie die Arbeitskopie</translation>
    </message>
    <message>
        <source>%1, same as the working copy</source>
        <translation>%1, wie die Arbeitskopie</translation>
    </message>
    <message>
        <source>Working copy</source>
        <translation>Arbeitskopie</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>%1, kept for ever</source>
        <translation>%1, für immer behalten</translation>
    </message>
    <message>
        <source>%1, kept for ever: %2</source>
        <translation>%1, für immer behalten: %2</translation>
    </message>
    <message>
        <source>Kept for ever</source>
        <translation>Für immer behalten</translation>
    </message>
    <message>
        <source>Kept for ever: %1</source>
        <translation>Für immer behalten: %1</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TMainForm</name>
    <message>
        <source>Tarnel History View</source>
        <translation>Tarnel-Verlaufsansicht</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; not found.</source>
        <translation>Die Datei „%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>History for:</source>
        <translation>Verlauf von:</translation>
    </message>
    <message>
        <source>Load the history again</source>
        <translation>Den Verlauf neu laden</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>Put the selected revision back as the working copy</source>
        <translation>Die gewählte Version als Arbeitskopie wiederherstellen</translation>
    </message>
    <message>
        <source>Save a copy of the selected entry</source>
        <translation>Eine Kopie des gewählten Eintrags speichern</translation>
    </message>
    <message>
        <source>Show the previews</source>
        <translation>Die Vorschau anzeigen</translation>
    </message>
    <message>
        <source>Show two lists side by side</source>
        <translation>Zwei Listen nebeneinander anzeigen</translation>
    </message>
    <message>
        <source>Confirm Revert</source>
        <translation>Zurücksetzen bestätigen</translation>
    </message>
    <message>
        <source>Failed to revert</source>
        <translation>Zurücksetzen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error opening file</source>
        <translation>Fehler beim Öffnen</translation>
    </message>
    <message>
        <source>No application associated with files of this type.</source>
        <translation>Für Dateien dieses Typs ist kein Programm festgelegt.</translation>
    </message>
    <message>
        <source>Do you really want to revert &quot;%1&quot; back to revision %2?
It will replace existing working copy.
The current version is kept in the history.</source>
        <translation>Soll „%1“ wirklich auf die Version vom %2 zurückgesetzt werden?
Die jetzige Arbeitskopie wird dabei ersetzt.
Die jetzige Fassung bleibt im Verlauf erhalten.</translation>
    </message>
    <message>
        <source>The current version could not be kept in the history, so nothing was replaced.
%1</source>
        <translation>Die jetzige Fassung konnte nicht im Verlauf aufbewahrt werden, deshalb wurde nichts ersetzt.
%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; already exists.
Do you want to replace it?</source>
        <translation>„%1“ ist bereits vorhanden.
Soll die Datei ersetzt werden?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no saved revisions yet. Add its folder in Tarnel Control Center to keep a revision each time it is saved.</source>
        <translation>Von „%1“ sind noch keine Versionen gespeichert. Fügen Sie seinen Ordner im Tarnel-Kontrollzentrum hinzu, dann wird bei jedem Speichern eine Version aufbewahrt.</translation>
    </message>
    <message>
        <source>Open the selected entry</source>
        <translation>Den gewählten Eintrag öffnen</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>%1 - Tarnel History View</source>
        <translation>%1 – Tarnel-Verlaufsansicht</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>No file deleted from &quot;%1&quot; has saved revisions.</source>
        <translation>Von den aus „%1“ gelöschten Dateien sind keine Versionen gespeichert.</translation>
    </message>
    <message>
        <source>Restore the deleted file &quot;%1&quot; from revision %2?</source>
        <translation>Die gelöschte Datei „%1“ aus der Version vom %2 wiederherstellen?</translation>
    </message>
    <message>
        <source>Confirm Restore</source>
        <translation>Wiederherstellen bestätigen</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>Previous change</source>
        <translation>Vorherige Änderung</translation>
    </message>
    <message>
        <source>Next change</source>
        <translation>Nächste Änderung</translation>
    </message>
    <message>
        <source>Show the previous change</source>
        <translation>Die vorherige Änderung zeigen</translation>
    </message>
    <message>
        <source>Show the next change</source>
        <translation>Die nächste Änderung zeigen</translation>
    </message>
    <message>
        <source>Scale pictures down to fit their side</source>
        <translation>Bilder verkleinern, bis sie in ihre Seite passen</translation>
    </message>
    <message>
        <source>The file was saved again while it was being reverted, so nothing was replaced. Its new version is kept.</source>
        <translation>Die Datei wurde während des Zurücksetzens erneut gespeichert, daher wurde nichts ersetzt. Ihre neue Fassung bleibt erhalten.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened.</source>
        <translation>„%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened:
%2</source>
        <translation>„%1“ konnte nicht geöffnet werden:
%2</translation>
    </message>
    <message>
        <source>Mark the pixels of the newer picture that differ</source>
        <translation>Die abweichenden Pixel des neueren Bildes markieren</translation>
    </message>
    <message>
        <source>Copy &amp;Time</source>
        <translation>&amp;Zeit kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;Path</source>
        <translation>&amp;Pfad kopieren</translation>
    </message>
    <message>
        <source>&amp;Keep for Ever...</source>
        <translation>Für immer &amp;behalten...</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Keep the selected entry for ever, with a note</source>
        <translation>Den gewählten Eintrag für immer behalten, mit einer Notiz</translation>
    </message>
    <message>
        <source>Keep for ever</source>
        <translation>Für immer behalten</translation>
    </message>
    <message>
        <source>The revision could not be kept for ever:
%1</source>
        <translation>Die Version konnte nicht für immer behalten werden:
%1</translation>
    </message>
    <message>
        <source>Open This &amp;Moment in the File Manager</source>
        <translation>Diesen Zeitpunkt im &amp;Dateimanager öffnen</translation>
    </message>
    <message>
        <source>The folder as it was then, read-only</source>
        <translation>Der Ordner, wie er damals war, schreibgeschützt</translation>
    </message>
    <message>
        <source>Open This Moment</source>
        <translation>Diesen Zeitpunkt öffnen</translation>
    </message>
    <message>
        <source>This moment cannot be opened in the file manager:
%1</source>
        <translation>Dieser Zeitpunkt lässt sich nicht im Dateimanager öffnen:
%1</translation>
    </message>
    <message>
        <source>Keep only the versions whose text contains this (%1)</source>
        <translation>Nur die Versionen behalten, deren Text dies enthält (%1)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be reverted, and nothing was replaced:
%2</source>
        <translation>&quot;%1&quot; konnte nicht zurückgesetzt werden; nichts wurde ersetzt:
%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be saved:
%2</source>
        <translation>&quot;%1&quot; konnte nicht gespeichert werden:
%2</translation>
    </message>
    <message>
        <source>No file manager could show this moment. It is at %1 while this window is open.</source>
        <translation>Kein Dateimanager konnte diesen Zeitpunkt zeigen. Er liegt unter %1, solange dieses Fenster offen ist.</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TPinDlg</name>
    <message>
        <source>Keep for ever</source>
        <translation>Für immer behalten</translation>
    </message>
    <message>
        <source>Keep %1 for ever: thinning, the size limit and clean-ups never remove it.</source>
        <translation>%1 für immer behalten: Ausdünnen, Größengrenze und Aufräumen entfernen sie nie.</translation>
    </message>
    <message>
        <source>&amp;Note:</source>
        <translation>&amp;Notiz:</translation>
    </message>
    <message>
        <source>Sent to the client, before the refactoring...</source>
        <translation>An den Kunden geschickt, vor dem Umbau...</translation>
    </message>
    <message>
        <source>&amp;Change the note</source>
        <translation>Notiz &amp;ändern</translation>
    </message>
    <message>
        <source>&amp;Keep for ever</source>
        <translation>Für immer &amp;behalten</translation>
    </message>
    <message>
        <source>&amp;Stop keeping it</source>
        <translation>Nicht mehr &amp;behalten</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TPreviewArea</name>
    <message>
        <source>No preview</source>
        <translation>Keine Vorschau</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Comparing...</source>
        <translation>Wird verglichen...</translation>
    </message>
    <message>
        <source>This picture cannot be read</source>
        <translation>Dieses Bild kann nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>tarnel::view::TTimelineBar</name>
    <message>
        <source>Timeline</source>
        <translation>Zeitleiste</translation>
    </message>
    <message>
        <source>The chosen moment is %1. Left and Right step to the previous or next change.</source>
        <translation>Der gewählte Zeitpunkt ist %1. Links und Rechts springen zur vorigen oder nächsten Änderung.</translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s), %1</source>
        <translation>
            <numerusform>%n Version, %1</numerusform>
            <numerusform>%n Versionen, %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::view::TVersionFilter</name>
    <message>
        <source>Only versions containing...</source>
        <translation>Nur Versionen, die enthalten...</translation>
    </message>
    <message>
        <source>Only versions containing</source>
        <translation>Nur Versionen, die enthalten</translation>
    </message>
</context>
<context>
    <name>tarnelview</name>
    <message>
        <source>Usage: tarnelview [--] [FILE]
       tarnelview [--deleted] [--] FOLDER
       tarnelview --help | --version

Tarnel History View shows the working copy of FILE and its saved revisions:
preview, compare, open, save a copy, or revert. Without FILE, choose the
file in the window. On a FOLDER it shows the folder as it was at any
moment, and restores files or the whole folder to it.

  --deleted    on a FOLDER: choose one of its deleted files
  -h, --help   show this help and exit
  --version    show the version and exit

The exit status is 1 when FILE does not exist or has no revisions, and 2
for an unknown option.
</source>
        <translation>Aufruf: tarnelview [--] [DATEI]
       tarnelview [--deleted] [--] ORDNER
       tarnelview --help | --version

Die Tarnel-Verlaufsansicht zeigt die Arbeitskopie von DATEI und ihre gespeicherten
Versionen: Vorschau, Vergleich, Öffnen, Kopie speichern oder Zurücksetzen. Ohne
DATEI wählen Sie die Datei im Fenster. Auf einem ORDNER zeigt sie den Ordner, wie
er zu jedem Zeitpunkt war, und stellt Dateien oder den ganzen Ordner darauf zurück.

  --deleted    auf einem ORDNER: eine seiner gelöschten Dateien wählen
  -h, --help   diese Hilfe zeigen und beenden
  --version    die Version zeigen und beenden

Der Rückgabewert ist 1, wenn DATEI nicht existiert oder keine Versionen hat, und 2
bei einer unbekannten Option.
</translation>
    </message>
    <message>
        <source>tarnelview: unknown option %1

</source>
        <translation>tarnelview: unbekannte Option %1

</translation>
    </message>
</context>
</TS>
