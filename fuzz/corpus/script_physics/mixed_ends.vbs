'<?XML version="1.0" encoding="UTF-8"?>
'<a/>'</Document>
