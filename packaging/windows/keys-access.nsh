; Included by the installer's section after its files are in place.
; The keys file deciphers every stored credential: Administrators and SYSTEM in full, the local group
; "arfolyam" (made here; kept on removal, as files of the administrator's may belong to it) may read it,
; nobody else; the folder's inherited rights (Users: read) are cut off. Well-known accounts by their SIDs,
; so that the commands work in every language of Windows. The installer stops rather than leave the file
; readable by every user.
nsExec::ExecToLog 'net localgroup arfolyam /add /comment:"arfolyam: may read the keys file"'
Pop $0
nsExec::ExecToLog 'icacls "$INSTDIR\arfolyam-keys.ini" /inheritance:r /grant:r *S-1-5-32-544:F *S-1-5-18:F arfolyam:R'
Pop $0
StrCmp $0 "0" arfolyam_keys_done
  Delete "$INSTDIR\arfolyam-keys.ini"
  SetErrorLevel 2
  MessageBox MB_OK|MB_ICONSTOP "Az arfolyam-keys.ini hozzáférési jogait nem sikerült beállítani (icacls: $0), ezért a telepítő a kulcsfájlt eltávolította, és leáll." /SD IDOK
  Abort
arfolyam_keys_done:
