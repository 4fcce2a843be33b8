; Included by the installer's section after its files are in place (after keys-access.nsh).

; Programs and Features: the size of what was installed, in KiB (the one section's size).
SectionGetSize 0 $0
WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\arfolyam" "EstimatedSize" $0

; The Task Scheduler example names the folder the program was installed in (/D= may have chosen another
; than the default): written anew line by line, every "C:\Program Files\arfolyam" replaced by $INSTDIR, as
; UTF-16 (Task Scheduler's own form of its files), so that any folder name is kept as it is.
; $1 the line read, $2 what is written of it, $3 a piece of $1, $5 the text replaced, $6 its replacement,
; $R0/$R1 the files.
!macro ARFOLYAM_REPLACE_IN_LINE
  !define /redef ARFOLYAM_ID ${__COUNTER__}
  StrCpy $2 ""
  arfolyam_scan_${ARFOLYAM_ID}:
    StrCmp $1 "" arfolyam_scanned_${ARFOLYAM_ID}
    StrLen $4 $5
    StrCpy $3 $1 $4
    StrCmp $3 $5 0 arfolyam_keep_${ARFOLYAM_ID}
      StrCpy $2 "$2$6"
      StrCpy $1 $1 "" $4
      Goto arfolyam_scan_${ARFOLYAM_ID}
    arfolyam_keep_${ARFOLYAM_ID}:
    StrCpy $3 $1 1
    StrCpy $2 "$2$3"
    StrCpy $1 $1 "" 1
    Goto arfolyam_scan_${ARFOLYAM_ID}
  arfolyam_scanned_${ARFOLYAM_ID}:
  StrCpy $1 $2
!macroend

Rename "$INSTDIR\examples\arfolyam-nightly.xml" "$INSTDIR\examples\arfolyam-nightly.xml.default"
FileOpen $R0 "$INSTDIR\examples\arfolyam-nightly.xml.default" r
FileOpen $R1 "$INSTDIR\examples\arfolyam-nightly.xml" w
FileWriteWord $R1 0xFEFF
arfolyam_nightly_line:
  ClearErrors
  FileRead $R0 $1
  IfErrors arfolyam_nightly_done
  StrCpy $5 "C:\Program Files\arfolyam"
  StrCpy $6 $INSTDIR
  !insertmacro ARFOLYAM_REPLACE_IN_LINE
  StrCpy $5 'encoding="UTF-8"'
  StrCpy $6 'encoding="UTF-16"'
  !insertmacro ARFOLYAM_REPLACE_IN_LINE
  FileWriteUTF16LE $R1 $1
  Goto arfolyam_nightly_line
arfolyam_nightly_done:
FileClose $R0
FileClose $R1
Delete "$INSTDIR\examples\arfolyam-nightly.xml.default"
