<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CopyProgress</name>
    <message>
        <source>Merge started ...</source>
        <translation>Zusammenführen gestartet ...</translation>
    </message>
    <message>
        <source>%L1 items so far</source>
        <translation>bisher %L1 Einträge</translation>
    </message>
    <message>
        <source>%L1 of %L2 items</source>
        <translation>%L1 von %L2 Einträgen</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>about %L1 s left</source>
        <translation>noch etwa %L1 s</translation>
    </message>
    <message>
        <source>about %L1 min left</source>
        <translation>noch etwa %L1 min</translation>
    </message>
    <message>
        <source>about %L1 h %L2 min left</source>
        <translation>noch etwa %L1 h %L2 min</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
</context>
<context>
    <name>DeviceWrites</name>
    <message>
        <source>Writing to the device: finishing ...</source>
        <translation>Wird auf das Gerät geschrieben: gleich fertig ...</translation>
    </message>
    <message>
        <source>Writing to the device: %1 left</source>
        <translation>Wird auf das Gerät geschrieben: noch %1</translation>
    </message>
    <message>
        <source>Stopped waiting for the device: the system goes on writing what is left. Remove the device only once it has finished.</source>
        <translation>Warten auf das Gerät beendet: Das System schreibt den Rest weiter. Entfernen Sie das Gerät erst, wenn es damit fertig ist.</translation>
    </message>
    <message>
        <source>The device reported an error while the merge was written to it (%1): some merged files may not be complete there.</source>
        <translation>Das Gerät meldete beim Schreiben der zusammengeführten Daten einen Fehler (%1): Manche Dateien sind dort womöglich unvollständig.</translation>
    </message>
</context>
<context>
    <name>ErrorListModel</name>
    <message numerus="yes">
        <source>... %n more line(s) could not be kept: the temporary folder is full or cannot be written.</source>
        <translation>
            <numerusform>... %n weitere Zeile konnte nicht aufbewahrt werden: Der temporäre Ordner ist voll oder nicht beschreibbar.</numerusform>
            <numerusform>... %n weitere Zeilen konnten nicht aufbewahrt werden: Der temporäre Ordner ist voll oder nicht beschreibbar.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ErrorListWindow</name>
    <message>
        <source>What failed - Varrel</source>
        <translation>Fehlerliste - Varrel</translation>
    </message>
    <message>
        <source>Errors of the last merge</source>
        <translation>Fehler beim letzten Zusammenführen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save the list of what failed</source>
        <translation>Fehlerliste speichern</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Speichern...</translation>
    </message>
    <message>
        <source>The list could not be saved in %1: %2</source>
        <translation>Die Liste konnte nicht in %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>ExistingFiles</name>
    <message>
        <source>replace only older files</source>
        <translation>nur ältere Dateien ersetzen</translation>
    </message>
    <message>
        <source>keep existing files</source>
        <translation>vorhandene Dateien behalten</translation>
    </message>
    <message>
        <source>replace existing files</source>
        <translation>vorhandene Dateien ersetzen</translation>
    </message>
</context>
<context>
    <name>MergeSummary</name>
    <message>
        <source>Nothing to copy.</source>
        <translation>Nichts zu kopieren.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln Datei</numerusform>
            <numerusform>%Ln Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln new folder(s)</source>
        <translation>
            <numerusform>%Ln neuer Ordner</numerusform>
            <numerusform>%Ln neue Ordner</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s)</source>
        <translation>
            <numerusform>%Ln Verknüpfung</numerusform>
            <numerusform>%Ln Verknüpfungen</numerusform>
        </translation>
    </message>
    <message>
        <source>To copy: %1.</source>
        <translation>Zu kopieren: %1.</translation>
    </message>
    <message>
        <source>Counting what the merge will copy ...</source>
        <translation>Es wird gezählt, was kopiert wird ...</translation>
    </message>
    <message>
        <source>Counting what the merge will copy ... %L1 so far</source>
        <translation>Es wird gezählt, was kopiert wird ... bisher %L1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) in the destination will be replaced.</source>
        <translation>
            <numerusform>%Ln Datei im Ziel wird ersetzt.</numerusform>
            <numerusform>%Ln Dateien im Ziel werden ersetzt.</numerusform>
        </translation>
    </message>
    <message>
        <source>No file in the destination will be replaced.</source>
        <translation>Keine Datei im Ziel wird ersetzt.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s) in the destination will be replaced, not what they point to.</source>
        <translation>
            <numerusform>%Ln Verknüpfung im Ziel wird ersetzt, nicht das, worauf sie zeigt.</numerusform>
            <numerusform>%Ln Verknüpfungen im Ziel werden ersetzt, nicht das, worauf sie zeigen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Warning: pipes, sockets or device files where source files land: %L1. cp would wait on a pipe or write into a device, so they are removed before it starts.</source>
        <translation>Warnung: Pipes, Sockets oder Gerätedateien, wo Dateien der Quelle landen: %L1. cp würde auf eine Pipe warten oder in ein Gerät schreiben, darum werden sie entfernt, bevor es beginnt.</translation>
    </message>
    <message>
        <source>Warning: pipes, sockets or device files where source files land: %L1. They are set aside with the replaced files, and Undo Merge puts them back.</source>
        <translation>Warnung: Pipes, Sockets oder Gerätedateien, wo Dateien der Quelle landen: %L1. Sie werden mit den ersetzten Dateien beiseitegelegt, und „Zusammenführen rückgängig machen“ stellt sie wieder her.</translation>
    </message>
    <message numerus="yes">
        <source>Rule: %1 (%Ln file(s) left as they are).</source>
        <translation>
            <numerusform>Regel: %1 (%Ln Datei bleibt, wie sie ist).</numerusform>
            <numerusform>Regel: %1 (%Ln Dateien bleiben, wie sie sind).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) are the same on both sides (same size and time) and will be left.</source>
        <translation>
            <numerusform>%Ln Datei ist auf beiden Seiten gleich (gleiche Größe und Zeit) und bleibt, wie sie ist.</numerusform>
            <numerusform>%Ln Dateien sind auf beiden Seiten gleich (gleiche Größe und Zeit) und bleiben, wie sie sind.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) to copy have the size of their copy, whose time reads older by whole quarter hours: FAT keeps local time, so after a change of time zone or of summer time kept times read so, and such files are copied again.</source>
        <translation>
            <numerusform>%Ln zu kopierende Datei hat die Größe ihrer Kopie, deren Zeit um ganze Viertelstunden älter ist: FAT speichert die Ortszeit, daher zeigen beibehaltene Zeiten nach einem Wechsel der Zeitzone oder der Sommerzeit solche Abstände, und solche Dateien werden erneut kopiert.</numerusform>
            <numerusform>%Ln zu kopierende Dateien haben die Größe ihrer Kopie, deren Zeit um ganze Viertelstunden älter ist: FAT speichert die Ortszeit, daher zeigen beibehaltene Zeiten nach einem Wechsel der Zeitzone oder der Sommerzeit solche Abstände, und solche Dateien werden erneut kopiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Times are kept: each file, link and folder copied, and each folder merged into, gets the modification and access times of its source.</source>
        <translation>Zeitstempel bleiben erhalten: Jede kopierte Datei, jede Verknüpfung, jeder Ordner und jeder Ordner, in den zusammengeführt wird, erhält die Änderungs- und Zugriffszeit seines Originals.</translation>
    </message>
    <message numerus="yes">
        <source>Warning: %Ln newer file(s) in the destination will be overwritten by older ones.</source>
        <translation>
            <numerusform>Achtung: %Ln neuere Datei im Ziel wird durch eine ältere überschrieben.</numerusform>
            <numerusform>Achtung: %Ln neuere Dateien im Ziel werden durch ältere überschrieben.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s) will be refused: a folder and a file share the name.</source>
        <translation>
            <numerusform>%Ln Eintrag wird abgelehnt: Ein Ordner und eine Datei haben denselben Namen.</numerusform>
            <numerusform>%Ln Einträge werden abgelehnt: Ein Ordner und eine Datei haben denselben Namen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s) in the destination lead nowhere: cp will refuse to write through them.</source>
        <translation>
            <numerusform>%Ln Verknüpfung im Ziel führt ins Leere: cp wird sich weigern, durch sie zu schreiben.</numerusform>
            <numerusform>%Ln Verknüpfungen im Ziel führen ins Leere: cp wird sich weigern, durch sie zu schreiben.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folder(s) cannot be read.</source>
        <translation>
            <numerusform>%Ln Ordner kann nicht gelesen werden.</numerusform>
            <numerusform>%Ln Ordner können nicht gelesen werden.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) cannot be read and will not be copied.</source>
        <translation>
            <numerusform>%Ln Datei kann nicht gelesen werden und wird nicht kopiert.</numerusform>
            <numerusform>%Ln Dateien können nicht gelesen werden und werden nicht kopiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s) lie too deep for cp and will not be copied: their paths are too long.</source>
        <translation>
            <numerusform>%Ln Eintrag liegt zu tief für cp und wird nicht kopiert: Sein Pfad ist zu lang.</numerusform>
            <numerusform>%Ln Einträge liegen zu tief für cp und werden nicht kopiert: Ihre Pfade sind zu lang.</numerusform>
        </translation>
    </message>
    <message>
        <source>Not enough space: %1 needed, %2 free.</source>
        <translation>Nicht genug Platz: %1 nötig, %2 frei.</translation>
    </message>
</context>
<context>
    <name>ShellCopy</name>
    <message>
        <source>Merge failed: the copy could not be started (%1).</source>
        <translation>Zusammenführen fehlgeschlagen: Der Kopiervorgang konnte nicht gestartet werden (%1).</translation>
    </message>
    <message>
        <source>Merge failed: the copy was stopped before it finished.</source>
        <translation>Zusammenführen fehlgeschlagen: Der Kopiervorgang wurde vor dem Ende abgebrochen.</translation>
    </message>
    <message>
        <source>Merge failed: the source folder no longer exists.</source>
        <translation>Zusammenführen fehlgeschlagen: Der Quellordner existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Merge failed: the destination is no longer a folder. Nothing was copied.</source>
        <translation>Zusammenführen fehlgeschlagen: Das Ziel ist kein Ordner mehr. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>Nothing to copy: the source folder is empty (names beginning with a dot are skipped).</source>
        <translation>Nichts zu kopieren: Der Quellordner ist leer (Namen, die mit einem Punkt beginnen, werden übersprungen).</translation>
    </message>
    <message>
        <source>Merge failed: the copy ended with status %1.</source>
        <translation>Zusammenführen fehlgeschlagen: Der Kopiervorgang endete mit Status %1.</translation>
    </message>
    <message>
        <source>Merge failed: %1</source>
        <translation>Zusammenführen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Merge refused: source and destination are the same folder. Nothing was copied.</source>
        <translation>Zusammenführen abgelehnt: Quelle und Ziel sind derselbe Ordner. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>Merge refused: the destination lies inside the source folder. Nothing was copied.</source>
        <translation>Zusammenführen abgelehnt: Das Ziel liegt im Quellordner. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>The times of %1 could not be kept: %2</source>
        <translation>Die Zeitstempel von %1 ließen sich nicht beibehalten: %2</translation>
    </message>
</context>
<context>
    <name>Window1</name>
    <message>
        <source>Undoing the merge ...</source>
        <translation>Zusammenführen wird rückgängig gemacht ...</translation>
    </message>
    <message>
        <source>Removing the kept files ...</source>
        <translation>Aufbewahrte Dateien werden entfernt ...</translation>
    </message>
    <message>
        <source>Source folder</source>
        <translation>Quellordner</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>Drag the source folder here.</source>
        <translation>Ziehen Sie den Quellordner hierher.</translation>
    </message>
    <message>
        <source>Drag the destination folder here.</source>
        <translation>Ziehen Sie den Zielordner hierher.</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Copies everything in the source folder into the destination folder, after you confirm.</source>
        <translation>Kopiert nach Ihrer Bestätigung den gesamten Inhalt des Quellordners in den Zielordner.</translation>
    </message>
    <message>
        <source>No folder chosen yet. Press Space to choose one, or drop a folder here.</source>
        <translation>Noch kein Ordner gewählt. Drücken Sie die Leertaste, um einen auszuwählen, oder legen Sie hier einen Ordner ab.</translation>
    </message>
    <message>
        <source>%1. Press Space to choose another folder.</source>
        <translation>%1. Drücken Sie die Leertaste, um einen anderen Ordner auszuwählen.</translation>
    </message>
    <message>
        <source>Everything in “%1” will be copied into “%2”.</source>
        <translation>Alles in „%1“ wird nach „%2“ kopiert.</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>Stopping the merge ...</source>
        <translation>Zusammenführen wird angehalten ...</translation>
    </message>
    <message>
        <source>Checking the copies ...</source>
        <translation>Die Kopien werden geprüft ...</translation>
    </message>
</context>
<context>
    <name>gTavolenLanguageStrings</name>
    <message>
        <source>Cancel</source>
        <comment>kCaption_Cancel</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>File</source>
        <comment>kCaption_File</comment>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Quit</source>
        <comment>kCaption_Quit</comment>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>kCaption_Close</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Save</source>
        <comment>kCaption_Save</comment>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>OK</source>
        <comment>kCaption_OK</comment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copyright © 2026 Tavolen Software. All rights reserved.</source>
        <comment>kText_TavolenCopyright</comment>
        <translation>Copyright © 2026 Tavolen Software. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>About #kApplication_Name</source>
        <comment>kCaption_About</comment>
        <translation>Über #kApplication_Name</translation>
    </message>
    <message>
        <source>Web</source>
        <comment>kCaption_Web</comment>
        <translation>Website</translation>
    </message>
    <message>
        <source>This cannot be undone. Are you sure you wish to proceed ?<byte value="xd"/></source>
        <comment>kText_CannotBeUndone</comment>
        <translation>Dies kann nicht rückgängig gemacht werden. Möchten Sie wirklich fortfahren?<byte value="xd"/></translation>
    </message>
    <message>
        <source>Welcome</source>
        <comment>kCaption_Welcome</comment>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>New Version</source>
        <comment>kCaption_NewVersion</comment>
        <translation>Neue Version</translation>
    </message>
    <message>
        <source>A new version of this software is available for download. Would you like to view the web page for the new version ?</source>
        <comment>kText_NewVersion</comment>
        <translation>Eine neue Version dieser Software steht zum Herunterladen bereit. Möchten Sie die Webseite der neuen Version öffnen?</translation>
    </message>
    <message>
        <source>Disable future checks for new versions.</source>
        <comment>kText_DisableFutureChecksForNewVersions</comment>
        <translation>Künftig nicht mehr nach neuen Versionen suchen.</translation>
    </message>
    <message>
        <source>Use this checkbox to disable future checks for new versions.</source>
        <comment>kText_CheckboxDisableFutureChecks</comment>
        <translation>Mit diesem Kästchen schalten Sie die Suche nach neuen Versionen künftig ab.</translation>
    </message>
    <message>
        <source>Enable Web Check</source>
        <comment>kCaption_EnableWebCheck</comment>
        <translation>Online-Prüfung einschalten</translation>
    </message>
    <message>
        <source>Disable Web Check</source>
        <comment>kCaption_DisableWebCheck</comment>
        <translation>Online-Prüfung ausschalten</translation>
    </message>
    <message>
        <source>Start</source>
        <comment>kCaption_Start</comment>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Hello, and Welcome to #kApplication_Name<byte value="xd"/><byte value="xd"/>This program is freeware and may be distributed freely. <byte value="xd"/>Please support this software by visiting our website and exploring our commercial software.</source>
        <comment>kText_WelcomeFreeware</comment>
        <translation>Hallo und willkommen bei #kApplication_Name<byte value="xd"/><byte value="xd"/>Dieses Programm ist Freeware und darf frei weitergegeben werden. <byte value="xd"/>Bitte unterstützen Sie diese Software, indem Sie unsere Website besuchen und unsere kommerziellen Programme entdecken.</translation>
    </message>
</context>
<context>
    <name>CloseDuringMerge</name>
    <message>
        <source>A merge is still running. Stop it and quit now, or quit once the copy has finished?</source>
        <translation>Ein Zusammenführen läuft noch. Jetzt anhalten und beenden, oder beenden, sobald das Kopieren fertig ist?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Anhalten und beenden</translation>
    </message>
    <message>
        <source>Quit When Done</source>
        <translation>Danach beenden</translation>
    </message>
    <message>
        <source>%1 - closes when the copy ends</source>
        <translation>%1 - schließt, wenn das Kopieren endet</translation>
    </message>
</context>
<context>
    <name>DesktopNotice</name>
    <message>
        <source>The merge has finished.</source>
        <translation>Das Zusammenführen ist abgeschlossen.</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <extracomment>The File menu in the menu bar: the letter after &amp; opens it with Alt.</extracomment>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Replace Existing Files</source>
        <translation>Vorhandene Dateien ersetzen</translation>
    </message>
    <message>
        <source>Replace Only Older Files</source>
        <translation>Nur ältere Dateien ersetzen</translation>
    </message>
    <message>
        <source>Keep Existing Files</source>
        <translation>Vorhandene Dateien behalten</translation>
    </message>
</context>
<context>
    <name>StopMerge</name>
    <message>
        <source>Stop the merge? What has been copied stays; the file being copied is removed, or named if it replaced one.</source>
        <translation>Zusammenführen anhalten? Was schon kopiert ist, bleibt; die Datei, die gerade kopiert wird, wird entfernt oder, wenn sie eine vorhandene ersetzt, genannt.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Stop checking the copies? Everything copied stays as it is.</source>
        <translation>Die Prüfung der Kopien anhalten? Alles Kopierte bleibt, wie es ist.</translation>
    </message>
    <message>
        <source>Stop waiting for the device? The system goes on writing what is left; remove the device only once it has finished.</source>
        <translation>Nicht mehr auf das Gerät warten? Das System schreibt den Rest weiter; entfernen Sie das Gerät erst, wenn es damit fertig ist.</translation>
    </message>
</context>
<context>
    <name>StopReport</name>
    <message>
        <source>Merge stopped: %1 copied. A file was left incomplete: click here for its name.</source>
        <translation>Zusammenführen angehalten: %1 kopiert. Eine Datei blieb unvollständig: hier klicken für ihren Namen.</translation>
    </message>
    <message>
        <source>Merge stopped: %1 copied; the unfinished file was removed.</source>
        <translation>Zusammenführen angehalten: %1 kopiert; die unfertige Datei wurde entfernt.</translation>
    </message>
    <message numerus="yes">
        <source>Merge stopped: %1 copied. %n files were left incomplete: click here for their names.</source>
        <translation>
            <numerusform>Zusammenführen angehalten: %1 kopiert. Eine Datei blieb unvollständig: hier klicken für ihren Namen.</numerusform>
            <numerusform>Zusammenführen angehalten: %1 kopiert. %n Dateien blieben unvollständig: hier klicken für ihre Namen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Merge stopped: %1 copied; the %n unfinished files were removed.</source>
        <translation>
            <numerusform>Zusammenführen angehalten: %1 kopiert; die unfertige Datei wurde entfernt.</numerusform>
            <numerusform>Zusammenführen angehalten: %1 kopiert; die %n unfertigen Dateien wurden entfernt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Merge stopped: %1 copied.</source>
        <translation>Zusammenführen angehalten: %1 kopiert.</translation>
    </message>
    <message>
        <source>A file was left incomplete: click here for its name.</source>
        <translation>Eine Datei blieb unvollständig: hier klicken für ihren Namen.</translation>
    </message>
    <message numerus="yes">
        <source>%n files were left incomplete: click here for their names.</source>
        <translation>
            <numerusform>Eine Datei blieb unvollständig: hier klicken für ihren Namen.</numerusform>
            <numerusform>%n Dateien blieben unvollständig: hier klicken für ihre Namen.</numerusform>
        </translation>
    </message>
    <message>
        <source>The unfinished file was removed.</source>
        <translation>Die unfertige Datei wurde entfernt.</translation>
    </message>
    <message numerus="yes">
        <source>The %n unfinished files were removed.</source>
        <translation>
            <numerusform>Die unfertige Datei wurde entfernt.</numerusform>
            <numerusform>Die %n unfertigen Dateien wurden entfernt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Damaged, its old content was only partly overwritten: %1</source>
        <translation>Beschädigt, ihr alter Inhalt wurde nur zum Teil überschrieben: %1</translation>
    </message>
    <message>
        <source>Unfinished, and it could not be removed: %1</source>
        <translation>Unfertig, und sie ließ sich nicht entfernen: %1</translation>
    </message>
    <message>
        <source>Removed, as its copy was not finished: %1</source>
        <translation>Entfernt, da ihre Kopie nicht fertig war: %1</translation>
    </message>
</context>
<context>
    <name>MergeMenu</name>
    <message>
        <source>Undo Merge</source>
        <translation>Zusammenführen rückgängig machen</translation>
    </message>
    <message>
        <source>Discard Kept Files</source>
        <translation>Aufbewahrte Dateien verwerfen</translation>
    </message>
    <message>
        <source>Keep Replaced Files</source>
        <translation>Ersetzte Dateien aufbewahren</translation>
    </message>
    <message>
        <source>Stop Merge</source>
        <translation>Zusammenführen anhalten</translation>
    </message>
    <message>
        <source>Resume Merge</source>
        <translation>Zusammenführen fortsetzen</translation>
    </message>
    <message>
        <source>Pause Merge</source>
        <translation>Zusammenführen pausieren</translation>
    </message>
    <message>
        <source>Existing Files</source>
        <translation>Vorhandene Dateien</translation>
    </message>
    <message>
        <source>Check Copies After Merge</source>
        <translation>Kopien nach dem Zusammenführen prüfen</translation>
    </message>
    <message>
        <source>Copy Again</source>
        <translation>Erneut kopieren</translation>
    </message>
    <message>
        <source>Keep File Times</source>
        <translation>Zeitstempel der Dateien beibehalten</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>Idle ...</source>
        <translation>Bereit ...</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Merge progress</source>
        <translation>Fortschritt des Zusammenführens</translation>
    </message>
    <message>
        <source>Press Return to list what failed.</source>
        <translation>Drücken Sie die Eingabetaste, um die Fehler anzuzeigen.</translation>
    </message>
</context>
<context>
    <name>MergeRun</name>
    <message>
        <source>Nothing to copy: the destination already has all that this merge would copy.</source>
        <translation>Nichts zu kopieren: Das Ziel hat bereits alles, was diese Zusammenführung kopieren würde.</translation>
    </message>
    <message>
        <source>Merge not started: the record that lets it be undone could not be written in %1. Nothing was copied.</source>
        <translation>Zusammenführen nicht begonnen: Die Aufzeichnung, mit der es sich rückgängig machen lässt, konnte in %1 nicht geschrieben werden. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>Another merge is writing into this folder. Nothing was copied.</source>
        <translation>In diesen Ordner schreibt gerade eine andere Zusammenführung. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>Merge not started: %1 is a pipe, socket or device file that could not be removed, and cp would wait on it or write into it. Nothing was copied.</source>
        <translation>Zusammenführen nicht begonnen: %1 ist eine Pipe, ein Socket oder eine Gerätedatei, die nicht entfernt werden konnte, und cp würde darauf warten oder hineinschreiben. Es wurde nichts kopiert.</translation>
    </message>
    <message>
        <source>Merge not started: the files kept by the previous merge could not all be removed. Varrel offers them again at its next start: click here for the list.</source>
        <translation>Zusammenführen nicht gestartet: Die vom vorigen Zusammenführen aufbewahrten Dateien konnten nicht alle entfernt werden. Varrel bietet sie beim nächsten Start erneut an: Klicken Sie hier für die Liste.</translation>
    </message>
    <message>
        <source>Merge not started: %1</source>
        <translation>Zusammenführen nicht gestartet: %1</translation>
    </message>
    <message>
        <source>Changed since the check, left as it is: %1</source>
        <translation>Seit der Prüfung geändert, unverändert gelassen: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n copy(ies) changed since the check and were left as they are: click here for the list.</source>
        <translation>
            <numerusform>%n Kopie wurde seit der Prüfung geändert und unverändert gelassen: Klicken Sie hier für die Liste.</numerusform>
            <numerusform>%n Kopien wurden seit der Prüfung geändert und unverändert gelassen: Klicken Sie hier für die Liste.</numerusform>
        </translation>
    </message>
    <message>
        <source>Every faulty copy has changed since the check, so none was copied again: click here for the list.</source>
        <translation>Jede fehlerhafte Kopie wurde seit der Prüfung geändert, daher wurde keine erneut kopiert: Klicken Sie hier für die Liste.</translation>
    </message>
</context>
<context>
    <name>UndoMerge</name>
    <message>
        <source>The files kept by the previous merge will be removed.</source>
        <translation>Die beim vorigen Zusammenführen aufbewahrten Dateien werden entfernt.</translation>
    </message>
    <message>
        <source>Replaced files are kept until the next merge or until you quit, so this merge can be undone. Are you sure you wish to proceed?<byte value="xd"/></source>
        <translation>Ersetzte Dateien werden bis zum nächsten Zusammenführen oder bis zum Beenden aufbewahrt, daher lässt sich dieses Zusammenführen rückgängig machen. Möchten Sie wirklich fortfahren?<byte value="xd"/></translation>
    </message>
    <message>
        <source>A merge into “%1” did not end normally. The files it replaced are kept beside their replacements, named “name.~1~”. Undo that merge, or remove the kept files?</source>
        <translation>Ein Zusammenführen in „%1“ endete nicht regulär. Die dabei ersetzten Dateien liegen aufbewahrt neben ihrem Ersatz, benannt „Name.~1~“. Dieses Zusammenführen rückgängig machen oder die aufbewahrten Dateien entfernen?</translation>
    </message>
    <message>
        <source>Undo Merge</source>
        <translation>Rückgängig machen</translation>
    </message>
    <message>
        <source>Discard Kept Files</source>
        <translation>Aufbewahrte Dateien verwerfen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>The record of a merge's kept files could not be read, so nothing was done with it. It was left as it is: %1</source>
        <translation>Die Aufzeichnung der aufbewahrten Dateien eines Zusammenführens konnte nicht gelesen werden, daher wurde nichts damit getan. Sie bleibt, wie sie ist: %1</translation>
    </message>
</context>
<context>
    <name>KeptFiles</name>
    <message>
        <source>Its times could not be put back (%2): %1</source>
        <translation>Seine Zeitangaben konnten nicht zurückgesetzt werden (%2): %1</translation>
    </message>
    <message>
        <source>Changed after the merge, left as it is; the file it replaced is %2: %1</source>
        <translation>Nach dem Zusammenführen geändert, bleibt, wie es ist; die Datei, die es ersetzt hat, ist %2: %1</translation>
    </message>
    <message>
        <source>Its kept file could not be put back (%2): %1</source>
        <translation>Die aufbewahrte Datei konnte nicht zurückgelegt werden (%2): %1</translation>
    </message>
    <message>
        <source>Holds items the merge did not make, left as it is: %1</source>
        <translation>Enthält Einträge, die nicht vom Zusammenführen stammen, bleibt, wie es ist: %1</translation>
    </message>
    <message>
        <source>Could not be removed (%2): %1</source>
        <translation>Konnte nicht entfernt werden (%2): %1</translation>
    </message>
    <message>
        <source>Changed after the merge, left as it is: %1</source>
        <translation>Nach dem Zusammenführen geändert, bleibt, wie es ist: %1</translation>
    </message>
    <message>
        <source>A folder on its way is no longer the one the merge wrote into, left as it is: %1</source>
        <translation>Ein Ordner auf dem Weg dorthin ist nicht mehr der, in den zusammengeführt wurde; unverändert gelassen: %1</translation>
    </message>
    <message>
        <source>The folder merged into is no longer at %1; nothing was changed.</source>
        <translation>Der Ordner, in den zusammengeführt wurde, ist nicht mehr unter %1; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>The file it replaced was not found: %1</source>
        <translation>Die ersetzte Datei wurde nicht gefunden: %1</translation>
    </message>
</context>
<context>
    <name>CopyCheck</name>
    <message>
        <source>no longer a file</source>
        <translation>keine Datei mehr</translation>
    </message>
    <message>
        <source>Differs from its source: %1</source>
        <translation>Weicht vom Original ab: %1</translation>
    </message>
    <message>
        <source>Changed in the source during the merge: %1</source>
        <translation>Während des Zusammenführens in der Quelle geändert: %1</translation>
    </message>
    <message>
        <source>Could not be read for the check (%1): %2</source>
        <translation>Ließ sich für die Prüfung nicht lesen (%1): %2</translation>
    </message>
    <message>
        <source>Its source could not be read for the check (%1): %2</source>
        <translation>Das Original ließ sich für die Prüfung nicht lesen (%1): %2</translation>
    </message>
    <message>
        <source>Check stopped: %L1 of %L2 copies compared.</source>
        <translation>Prüfung angehalten: %L1 von %L2 Kopien verglichen.</translation>
    </message>
    <message>
        <source>No file was copied, so there was nothing to check.</source>
        <translation>Es wurde keine Datei kopiert, daher gab es nichts zu prüfen.</translation>
    </message>
    <message numerus="yes">
        <source>All %Ln copies match their source.</source>
        <translation>
            <numerusform>Die Kopie stimmt mit ihrem Original überein.</numerusform>
            <numerusform>Alle %Ln Kopien stimmen mit ihrem Original überein.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln copies differ from their source.</source>
        <translation>
            <numerusform>%Ln Kopie weicht von ihrem Original ab.</numerusform>
            <numerusform>%Ln Kopien weichen von ihrem Original ab.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files could not be read for the check.</source>
        <translation>
            <numerusform>%Ln Datei ließ sich für die Prüfung nicht lesen.</numerusform>
            <numerusform>%Ln Dateien ließen sich für die Prüfung nicht lesen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files changed in the source during the merge.</source>
        <translation>
            <numerusform>%Ln Datei wurde während des Zusammenführens in der Quelle geändert.</numerusform>
            <numerusform>%Ln Dateien wurden während des Zusammenführens in der Quelle geändert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Not every copy could be checked: the temporary folder is full or cannot be written.</source>
        <translation>Nicht jede Kopie ließ sich prüfen: Der temporäre Ordner ist voll oder nicht beschreibbar.</translation>
    </message>
    <message>
        <source>Checking the copies ...</source>
        <translation>Die Kopien werden geprüft ...</translation>
    </message>
    <message>
        <source>Checking: %L1 of %L2 files</source>
        <translation>Prüfung: %L1 von %L2 Dateien</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>UndoReport</name>
    <message>
        <source>Merge undone. Items removed: %1. Kept files put back: %2.</source>
        <translation>Zusammenführen rückgängig gemacht. Entfernte Einträge: %1. Zurückgelegte Dateien: %2.</translation>
    </message>
    <message numerus="yes">
        <source>Merge undone, except for %n item(s) left as they were: click here for the list.</source>
        <translation>
            <numerusform>Zusammenführen rückgängig gemacht, bis auf %n Eintrag, der blieb, wie er war: Klicken Sie hier für die Liste.</numerusform>
            <numerusform>Zusammenführen rückgängig gemacht, bis auf %n Einträge, die blieben, wie sie waren: Klicken Sie hier für die Liste.</numerusform>
        </translation>
    </message>
    <message>
        <source>Kept files removed: %1.</source>
        <translation>Aufbewahrte Dateien entfernt: %1.</translation>
    </message>
    <message numerus="yes">
        <source>%n kept file(s) could not be removed: click here for the list.</source>
        <translation>
            <numerusform>%n aufbewahrte Datei konnte nicht entfernt werden: Klicken Sie hier für die Liste.</numerusform>
            <numerusform>%n aufbewahrte Dateien konnten nicht entfernt werden: Klicken Sie hier für die Liste.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n item(s) it made will be removed</source>
        <translation>
            <numerusform>Der %n Eintrag, den es angelegt hat, wird entfernt</numerusform>
            <numerusform>Die %n Einträge, die es angelegt hat, werden entfernt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n replaced file(s) put back.</source>
        <translation>
            <numerusform>%n ersetzte Datei zurückgelegt.</numerusform>
            <numerusform>%n ersetzte Dateien zurückgelegt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Undo the merge into “%1”? %2 and %3</source>
        <translation>Das Zusammenführen in „%1“ rückgängig machen? %2 und %3</translation>
    </message>
</context>
</TS>
