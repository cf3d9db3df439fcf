<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CopyCheck</name>
    <message numerus="yes">
        <source>All %Ln copies match their source.</source>
        <translation>
            <numerusform>The copy matches its source.</numerusform>
            <numerusform>All %Ln copies match their source.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln copies differ from their source.</source>
        <translation>
            <numerusform>%Ln copy differs from its source.</numerusform>
            <numerusform>%Ln copies differ from their source.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files could not be read for the check.</source>
        <translation>
            <numerusform>%Ln file could not be read for the check.</numerusform>
            <numerusform>%Ln files could not be read for the check.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files changed in the source during the merge.</source>
        <translation>
            <numerusform>%Ln file changed in the source during the merge.</numerusform>
            <numerusform>%Ln files changed in the source during the merge.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ErrorListModel</name>
    <message numerus="yes">
        <source>... %n more line(s) could not be kept: the temporary folder is full or cannot be written.</source>
        <translation>
            <numerusform>... %n more line could not be kept: the temporary folder is full or cannot be written.</numerusform>
            <numerusform>... %n more lines could not be kept: the temporary folder is full or cannot be written.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MergeSummary</name>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln new folder(s)</source>
        <translation>
            <numerusform>%Ln new folder</numerusform>
            <numerusform>%Ln new folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s)</source>
        <translation>
            <numerusform>%Ln link</numerusform>
            <numerusform>%Ln links</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) in the destination will be replaced.</source>
        <translation>
            <numerusform>%Ln file in the destination will be replaced.</numerusform>
            <numerusform>%Ln files in the destination will be replaced.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Rule: %1 (%Ln file(s) left as they are).</source>
        <translation>
            <numerusform>Rule: %1 (%Ln file left as it is).</numerusform>
            <numerusform>Rule: %1 (%Ln files left as they are).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) are the same on both sides (same size and time) and will be left.</source>
        <translation>
            <numerusform>%Ln file is the same on both sides (same size and time) and will be left.</numerusform>
            <numerusform>%Ln files are the same on both sides (same size and time) and will be left.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) to copy have the size of their copy, whose time reads older by whole quarter hours: FAT keeps local time, so after a change of time zone or of summer time kept times read so, and such files are copied again.</source>
        <translation>
            <numerusform>%Ln file to copy has the size of its copy, whose time reads older by whole quarter hours: FAT keeps local time, so after a change of time zone or of summer time kept times read so, and such files are copied again.</numerusform>
            <numerusform>%Ln files to copy have the size of their copies, whose times read older by whole quarter hours: FAT keeps local time, so after a change of time zone or of summer time kept times read so, and such files are copied again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Warning: %Ln newer file(s) in the destination will be overwritten by older ones.</source>
        <translation>
            <numerusform>Warning: %Ln newer file in the destination will be overwritten by an older one.</numerusform>
            <numerusform>Warning: %Ln newer files in the destination will be overwritten by older ones.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s) will be refused: a folder and a file share the name.</source>
        <translation>
            <numerusform>%Ln item will be refused: a folder and a file share the name.</numerusform>
            <numerusform>%Ln items will be refused: a folder and a file share the name.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s) in the destination lead nowhere: cp will refuse to write through them.</source>
        <translation>
            <numerusform>%Ln link in the destination leads nowhere: cp will refuse to write through it.</numerusform>
            <numerusform>%Ln links in the destination lead nowhere: cp will refuse to write through them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folder(s) cannot be read.</source>
        <translation>
            <numerusform>%Ln folder cannot be read.</numerusform>
            <numerusform>%Ln folders cannot be read.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln link(s) in the destination will be replaced, not what they point to.</source>
        <translation>
            <numerusform>%Ln link in the destination will be replaced, not what it points to.</numerusform>
            <numerusform>%Ln links in the destination will be replaced, not what they point to.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) cannot be read and will not be copied.</source>
        <translation>
            <numerusform>%Ln file cannot be read and will not be copied.</numerusform>
            <numerusform>%Ln files cannot be read and will not be copied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln item(s) lie too deep for cp and will not be copied: their paths are too long.</source>
        <translation>
            <numerusform>%Ln item lies too deep for cp and will not be copied: its path is too long.</numerusform>
            <numerusform>%Ln items lie too deep for cp and will not be copied: their paths are too long.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StopReport</name>
    <message numerus="yes">
        <source>Merge stopped: %1 copied. %n files were left incomplete: click here for their names.</source>
        <translation>
            <numerusform>Merge stopped: %1 copied. A file was left incomplete: click here for its name.</numerusform>
            <numerusform>Merge stopped: %1 copied. %n files were left incomplete: click here for their names.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Merge stopped: %1 copied; the %n unfinished files were removed.</source>
        <translation>
            <numerusform>Merge stopped: %1 copied; the unfinished file was removed.</numerusform>
            <numerusform>Merge stopped: %1 copied; the %n unfinished files were removed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files were left incomplete: click here for their names.</source>
        <translation>
            <numerusform>A file was left incomplete: click here for its name.</numerusform>
            <numerusform>%n files were left incomplete: click here for their names.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n unfinished files were removed.</source>
        <translation>
            <numerusform>The unfinished file was removed.</numerusform>
            <numerusform>The %n unfinished files were removed.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UndoReport</name>
    <message numerus="yes">
        <source>Merge undone, except for %n item(s) left as they were: click here for the list.</source>
        <translation>
            <numerusform>Merge undone, except for %n item left as it was: click here for the list.</numerusform>
            <numerusform>Merge undone, except for %n items left as they were: click here for the list.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept file(s) could not be removed: click here for the list.</source>
        <translation>
            <numerusform>%n kept file could not be removed: click here for the list.</numerusform>
            <numerusform>%n kept files could not be removed: click here for the list.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The %n item(s) it made will be removed</source>
        <translation>
            <numerusform>The %n item it made will be removed</numerusform>
            <numerusform>The %n items it made will be removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n replaced file(s) put back.</source>
        <translation>
            <numerusform>%n replaced file put back.</numerusform>
            <numerusform>%n replaced files put back.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MergeRun</name>
    <message numerus="yes">
        <source>%n copy(ies) changed since the check and were left as they are: click here for the list.</source>
        <translation>
            <numerusform>%n copy changed since the check and was left as it is: click here for the list.</numerusform>
            <numerusform>%n copies changed since the check and were left as they are: click here for the list.</numerusform>
        </translation>
    </message>
</context>
</TS>
