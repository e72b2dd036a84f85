# Every printer of every shop in one table: runs the fleet tool's inventory
# on each shop PC over PowerShell remoting, reads its JSON lines with
# ConvertFrom-Json and adds the shop's name to each row.
#
#   .\fleet-inventory.ps1 -Computers SHOP01,SHOP02
#   .\fleet-inventory.ps1 -Computers (Get-Content shops.txt) -CsvPath printers.csv
#
# The tool's JSON is ASCII only, so it arrives unchanged whatever code page
# the remote console uses; a printer's name bytes come back as the
# characters U+0000 to U+00FF of the same values.
param(
    [Parameter(Mandatory = $true)] [string[]] $Computers,
    [string] $ToolPath = 'C:\Program Files\didezir\didezir-cli.exe',
    [int] $Seconds = 3,
    [string] $CsvPath
)

$lines = Invoke-Command -ComputerName $Computers -ArgumentList $ToolPath, $Seconds -ScriptBlock {
    param($Tool, $Seconds)
    # A printer whose open failed (a lost datagram) is tried twice more.
    & $Tool inventory --json --seconds $Seconds --retries 2
    # 1: a Get failed, and its row says which; 2: the tool was not understood.
    if ($LASTEXITCODE -ge 2) {
        Write-Error "didezir-cli on $env:COMPUTERNAME ended with status $LASTEXITCODE"
    }
}

# Invoke-Command tags every line with the PC it came from.
$printers = foreach ($line in $lines) {
    $row = $line | ConvertFrom-Json
    $row | Add-Member -NotePropertyName shop -NotePropertyValue $line.PSComputerName -PassThru
}

$printers | Sort-Object shop, address |
    Format-Table shop, address, mac, nic_name, model, name, ok, message, detail -AutoSize
if ($CsvPath) {
    $printers | Select-Object shop, address, mac, nic_name, hw, sw, ok, model, name, message, detail, ms |
        Export-Csv -NoTypeInformation -Encoding UTF8 -Path $CsvPath
}
