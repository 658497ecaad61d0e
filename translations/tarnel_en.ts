<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TFolderItem</name>
    <message numerus="yes">
        <source>Network folder, checked every %n second(s)</source>
        <translation>
            <numerusform>Network folder, checked every second</numerusform>
            <numerusform>Network folder, checked every %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Network folder, checked every %n minute(s)</source>
        <translation>
            <numerusform>Network folder, checked every minute</numerusform>
            <numerusform>Network folder, checked every %n minutes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TProcessor</name>
    <message numerus="yes">
        <source>%n file name(s) are too long to keep revisions of; rename the file to keep them:</source>
        <translation>
            <numerusform>%n file name is too long to keep revisions of; rename the file to keep them:</numerusform>
            <numerusform>%n file names are too long to keep revisions of; rename the files to keep them:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel-history</name>
    <message numerus="yes">
        <source>%n revision(s) saved in %1
</source>
        <translation>
            <numerusform>%n revision saved in %1
</numerusform>
            <numerusform>%n revisions saved in %1
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s), %1
</source>
        <translation>
            <numerusform>%n revision, %1
</numerusform>
            <numerusform>%n revisions, %1
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s) ago</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s) ago</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s) ago</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added, </source>
        <translation>
            <numerusform>%n added, </numerusform>
            <numerusform>%n added, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n changed, </source>
        <translation>
            <numerusform>%n changed, </numerusform>
            <numerusform>%n changed, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted
</source>
        <translation>
            <numerusform>%n deleted
</numerusform>
            <numerusform>%n deleted
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since removed
</source>
        <translation>
            <numerusform>%n file added since removed
</numerusform>
            <numerusform>%n files added since removed
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since kept
</source>
        <translation>
            <numerusform>%n file added since kept
</numerusform>
            <numerusform>%n files added since kept
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) put back as they were, </source>
        <translation>
            <numerusform>%n file put back as it was, </numerusform>
            <numerusform>%n files put back as they were, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted file(s) brought back, </source>
        <translation>
            <numerusform>%n deleted file brought back, </numerusform>
            <numerusform>%n deleted files brought back, </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) pinned in %1
</source>
        <translation>
            <numerusform>%n revision pinned in %1
</numerusform>
            <numerusform>%n revisions pinned in %1
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n revision(s) hold the same bytes as the one before, %1
</source>
        <translation>
            <numerusform>%n revision holds the same bytes as the one before, %1
</numerusform>
            <numerusform>%n revisions hold the same bytes as the one before, %1
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: the same bytes in %n more version(s)
</source>
        <translation>
            <numerusform>%1: the same bytes in %n more version
</numerusform>
            <numerusform>%1: the same bytes in %n more versions
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, also walked every %n second(s)</source>
        <translation>
            <numerusform>, also walked every second</numerusform>
            <numerusform>, also walked every %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>last capture %1, %n revision(s) saved since the start</source>
        <translation>
            <numerusform>last capture %1, %n revision saved since the start</numerusform>
            <numerusform>last capture %1, %n revisions saved since the start</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Capture service (pid %1): %n folder(s) watched
</source>
        <translation>
            <numerusform>Capture service (pid %1): %n folder watched
</numerusform>
            <numerusform>Capture service (pid %1): %n folders watched
</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Saving revisions in %1: %n file(s) checked
</source>
        <translation>
            <numerusform>Saving revisions in %1: %n file checked
</numerusform>
            <numerusform>Saving revisions in %1: %n files checked
</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::TDeleteConfirmDlg</name>
    <message numerus="yes">
        <source>&amp;Move its history (%n revision(s), %1) to the Trash</source>
        <translation>
            <numerusform>&amp;Move its history (%n revision, %1) to the Trash</numerusform>
            <numerusform>&amp;Move its history (%n revisions, %1) to the Trash</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::TFolderSettingsDlg</name>
    <message numerus="yes">
        <source>%n revision(s), %1</source>
        <translation>
            <numerusform>%n revision, %1</numerusform>
            <numerusform>%n revisions, %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n pinned revision(s) stay.</source>
        <translation>
            <numerusform>%n pinned revision stays.</numerusform>
            <numerusform>%n pinned revisions stay.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::TMainForm</name>
    <message numerus="yes">
        <source>%n history folder(s) moved to the Trash.</source>
        <translation>
            <numerusform>%n history folder moved to the Trash.</numerusform>
            <numerusform>%n history folders moved to the Trash.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tarnel: %n folder(s) watched</source>
        <translation>
            <numerusform>Tarnel: %n folder watched</numerusform>
            <numerusform>Tarnel: %n folders watched</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln file(s)</source>
        <translation>
            <numerusform>%1 of %Ln file</numerusform>
            <numerusform>%1 of %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Tarnel: %n folder(s) watched by the capture service</source>
        <translation>
            <numerusform>Tarnel: %n folder watched by the capture service</numerusform>
            <numerusform>Tarnel: %n folders watched by the capture service</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) of folders.dat could not be read and are left out.</source>
        <translation>
            <numerusform>%n line of folders.dat could not be read and is left out.</numerusform>
            <numerusform>%n lines of folders.dat could not be read and are left out.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::TWatchService</name>
    <message numerus="yes">
        <source>%n revision(s) saved in %1</source>
        <translation>
            <numerusform>%n revision saved in %1</numerusform>
            <numerusform>%n revisions saved in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Saving revisions in %1: %Ln file(s) checked</source>
        <translation>
            <numerusform>Saving revisions in %1: %Ln file checked</numerusform>
            <numerusform>Saving revisions in %1: %Ln files checked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Watching %n folder(s)</source>
        <translation>
            <numerusform>Watching %n folder</numerusform>
            <numerusform>Watching %n folders</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::view::TCompareMode</name>
    <message numerus="yes">
        <source>%n change(s)</source>
        <translation>
            <numerusform>%n change</numerusform>
            <numerusform>%n changes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) added</source>
        <translation>
            <numerusform>%n line added</numerusform>
            <numerusform>%n lines added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n removed</source>
        <translation>
            <numerusform>%n removed</numerusform>
            <numerusform>%n removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln pixel(s) differ (%1 %)</source>
        <translation>
            <numerusform>%Ln pixel differs (%1 %)</numerusform>
            <numerusform>%Ln pixels differ (%1 %)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::view::TFolderTimeForm</name>
    <message numerus="yes">
        <source>%n changed</source>
        <translation>
            <numerusform>%n changed</numerusform>
            <numerusform>%n changed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted</source>
        <translation>
            <numerusform>%n deleted</numerusform>
            <numerusform>%n deleted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added</source>
        <translation>
            <numerusform>%n added</numerusform>
            <numerusform>%n added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) put back as they were</source>
        <translation>
            <numerusform>%n file put back as it was</numerusform>
            <numerusform>%n files put back as they were</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n deleted file(s) brought back</source>
        <translation>
            <numerusform>%n deleted file brought back</numerusform>
            <numerusform>%n deleted files brought back</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) added since</source>
        <translation>
            <numerusform>%n file added since</numerusform>
            <numerusform>%n files added since</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored as they were at %1.</source>
        <translation>
            <numerusform>%n file restored as it was at %1.</numerusform>
            <numerusform>%n files restored as they were at %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restore the %n selected item(s) as they were at %1?</source>
        <translation>
            <numerusform>Restore the selected item as it was at %1?</numerusform>
            <numerusform>Restore the %n selected items as they were at %1?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added file(s) stay: saved again while the restore ran.</source>
        <translation>
            <numerusform>%n added file stays: it was saved again while the restore ran.</numerusform>
            <numerusform>%n added files stay: they were saved again while the restore ran.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::view::TFolderTimeModel</name>
    <message numerus="yes">
        <source>%n change(s)</source>
        <translation>
            <numerusform>%n change</numerusform>
            <numerusform>%n changes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tarnel::view::TTimelineBar</name>
    <message numerus="yes">
        <source>%n revision(s), %1</source>
        <translation>
            <numerusform>%n revision, %1</numerusform>
            <numerusform>%n revisions, %1</numerusform>
        </translation>
    </message>
</context>
</TS>
